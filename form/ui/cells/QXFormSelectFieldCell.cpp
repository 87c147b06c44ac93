/*
 * Lets the user fill a field from a list of options, or by typing, through an input panel shared
 * with other callers. A tap locks the weakly held panel, sets its mode, data and callbacks for
 * this cell, and then shows it; the callbacks write the result into the field and its label. When
 * the field has no options yet, the panel is marked busy and a spinner turns until the load
 * completes, and the completion sets the panel up again before showing it. Since cells are rebound
 * and the panel changes hands, the callbacks hold their targets weakly and check them on arrival.
 */
#include "form/ui/cells/QXFormSelectFieldCell.h"

#include "form/model/QXControlType.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/ui/panel/QXTalkerView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXImageView.h"
#include "foundation/QXLabel.h"
#include "foundation/QXScreenRegistry.h"
#include "net/QXSessionState.h"
#include "platform/base/PinyinInitials.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

using namespace qx;

namespace {

// A missing or null value becomes an empty text here, so that its printed description never
// reaches a label or a comparison.
std::string selectValueText(const Value& value)
{
    if (value.isNoneOrNull())
        return {};
    return value.isString() ? value.asString() : value.description();
}

// An entry that is not a dictionary counts as having an empty text instead of failing the whole
// list.
std::string optionText(const Value& option)
{
    return option.isDictionary() ? selectValueText(option.get("text")) : std::string();
}

// The position of the first option whose text is the value, if any.
std::optional<size_t> indexOfOption(const Value& options, const std::string& text)
{
    if (!options.isArray())
        return std::nullopt;
    for (size_t i = 0; i < options.count(); ++i)
        if (optionText(options.at(i)) == text)
            return i;
    return std::nullopt;
}

bool hasEntries(const Value& options)
{
    return options.isArray() && options.count() > 0;
}

} // namespace

// The 40 is the side of the scan button and matches the 40 points the refresh lays it out with.
// The shared panel is held weakly, so each use locks it first and gives up when it is gone.
QXFormSelectFieldCell::QXFormSelectFieldCell(TableViewCellStyle style, std::string reuseIdentifier)
    : QXFormScanFieldCell(style, std::move(reuseIdentifier), 40)
    , m_talkerView(QXTalkerView::sharedTalkerView())
{
}

QXFormSelectFieldCell::~QXFormSelectFieldCell()
{
    // The spinner sits in the view of the current screen, not in this cell, so it would stay there
    // after the cell is gone unless it is removed here.
    if (m_loadingIndicator)
        m_loadingIndicator->removeFromSuperview();
}

void QXFormSelectFieldCell::ensureTapTarget()
{
    // Refreshing runs again for each field the cell is bound to; the flag keeps the tap action
    // from being added more than once.
    if (m_tapTargetSet)
        return;
    m_tapTargetSet = true;
    valueLabel()->addActionForTouchUpInside(qx::weakLambda(this, [](QXFormSelectFieldCell& self, QXLabel&) {
        self.onLabelTouchUpInside();
    }));
    contentView()->addSubview(showDataImage());
}

std::shared_ptr<QXImageView> QXFormSelectFieldCell::showDataImage()
{
    if (!m_showDataImage) {
        m_showDataImage = std::make_shared<QXImageView>(Rect(0, 0, 40, 40));
        m_showDataImage->setImage(ImageCatalog::named("icon_down"));
        m_showDataImage->setContentEdgeInsets(EdgeInsets(2, 0, 3, 5));
        m_showDataImage->addActionForTouchUpInside(qx::weakLambda(this, [](QXFormSelectFieldCell& self, QXImageView&) {
            self.showTalkerViewSelect();
        }));
    }
    return m_showDataImage;
}

void QXFormSelectFieldCell::refreshWithFieldModel(const std::shared_ptr<QXFormFieldCellModel>& field)
{
    QXBaseFormFieldTableViewCell::refreshWithFieldModel(field);
    ensureTapTarget();
    if (!field)
        return;
    double width = screenWidth();
    double height = field->height();
    auto label = valueLabel();
    // With no value, only an enabled field shows its empty text; a disabled one keeps what the
    // base refresh left. A value is gray when disabled, orange once modified and dark otherwise.
    if (QXCommonUtil::checkNotNull(field->value())) {
        label->setText(selectValueText(field->value()));
        if (!field->isEnable())
            label->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
        else
            label->setTextColor(field->isModify() ? QXColorMaker::orangeFF5E5EWithAlpha(1) : QXColorMaker::gray171717WithAlpha(1));
    } else if (field->isEnable() && QXCommonUtil::checkNotNull(field->emptyText())) {
        label->setText(selectValueText(field->emptyText()));
        label->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
    }

    // On a screen 400 points wide the label starts at 125 and is 235 wide, so it ends at 360 and
    // the 40-point arrow fills the rest. The lower bound of 0 keeps a row under 16 points high
    // from giving a negative height.
    label->setFrame(Rect(width * 0.25 + 25, 8, width - width * 0.25 - 65, std::max(0.0, height - 16)));
    auto arrow = showDataImage();
    arrow->setFrame(Rect(label->frame().maxX(), (height - 40) / 2, 40, 40));
    contentView()->addSubview(arrow);
    contentView()->bringSubviewToFront(arrow.get());

    auto scan = openScanImage();
    // The cell may have shown the button for an earlier field, so it is taken out first and put
    // back only if this field enables scanning.
    scan->removeFromSuperview();
    if (QXCommonUtil::checkNotNull(field->enableCodeScan()) && field->enableCodeScan().boolValue()) {
        Rect frame = label->frame();
        // The label gives up 30 points: at width 400 it now ends at 330, where the scan button
        // starts, and the arrow becomes 50 points wide and starts at 352.
        label->setFrame(Rect(frame.x(), frame.y(), frame.width() - 30, frame.height()));
        scan->setFrame(Rect(label->frame().maxX(), (height - 40) / 2, 40, 40));
        contentView()->addSubview(scan);
        arrow->setFrame(Rect(width - 48, (height - 50) / 2, 50, 50));
    }
}

void QXFormSelectFieldCell::onLabelTouchUpInside()
{
    auto field = fieldModel();
    if (!field || !field->isEnable())
        return;
    if (field->controlType() == QXControlTypeTextWithOptions)
        showTalkerViewInput();
    else
        showTalkerViewSelect();
}

// Makes two passes, the first for options holding the search text itself and the second for pinyin
// initials among the rest. If options 0 and 2 hold the text and option 1 matches only by initials,
// the result is 0, 2, 1. An empty search, or options that are not an array, gives an empty array
// and not the full list.
Value QXFormSelectFieldCell::filterOptions(const Value& options, const std::string& key, const std::string& search)
{
    Value hits = Value::array();
    if (!options.isArray() || search.empty())
        return hits;
    // Marks the hits of the first pass, so that an option matching both ways is not listed twice.
    std::vector<bool> taken(options.count(), false);
    auto textOf = [&key](const Value& option) { return option.isDictionary() ? selectValueText(option.get(key)) : std::string(); };
    for (size_t i = 0; i < options.count(); ++i) {
        if (textOf(options.at(i)).find(search) != std::string::npos) {
            hits.append(options.at(i));
            taken[i] = true;
        }
    }
    std::string initials = pinyinInitials(search);
    for (size_t i = 0; i < options.count(); ++i) {
        if (!taken[i] && pinyinInitials(textOf(options.at(i))).find(initials) != std::string::npos)
            hits.append(options.at(i));
    }
    return hits;
}

// The panel serves many cells, so its callbacks are installed anew before each opening of the
// list. They hold both the cell and the panel weakly: the panel stores these blocks, and a strong
// reference to it from inside them would keep it alive through itself.
void QXFormSelectFieldCell::installPanelBlocks(QXTalkerView& panel)
{
    auto weakSelf = qx::weakFrom(this);
    std::weak_ptr<QXTalkerView> weakPanel = qx::sharedFrom(&panel);

    panel.setPickerViewSelectedBlock(qx::weakLambda(weakSelf, [](QXFormSelectFieldCell& self, const Value& picked) {
        auto field = self.fieldModel();
        if (!field)
            return;
        bool manyChoices = field->controlType() == QXControlTypeSearchableSelect;
        // The searchable list hands back its result as a value to be shown directly, while the
        // wheel hands back the picked option, whose text has to be taken out.
        std::string result = manyChoices ? selectValueText(picked) : optionText(picked);
        auto label = self.valueLabel();
        // Confirming what the label already shows writes nothing, so the field does not get a new
        // value from an unchanged pick.
        if (result == label->text())
            return;
        field->setValue(Value(result));
        if (result.empty()) {
            label->setText(field->controlType() == QXControlTypeSelect ? "请选择" : "请输入或选择");
            label->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
        } else {
            label->setText(result);
            label->setTextColor(QXColorMaker::orangeFF5E5EWithAlpha(1));
        }
    }));

    panel.setSearchBlock(qx::weakLambda(weakSelf, weakPanel, [](QXFormSelectFieldCell& self, QXTalkerView& panel, const std::string& search) {
        auto field = self.fieldModel();
        if (!field || search.empty())
            return;
        if (field->dataSourceKind() == QXDataSourceType::FilteredList) {
            // The server answers the search; the field keeps its full list, the panel shows the hits.
            self.startLoadingIndicator();
            // The load puts its hits into the field's own realDataSource. The full list is
            // therefore kept here and put back at the end of the completion, after the panel has
            // taken the hits; the other order would show the full list again.
            Value fullList = field->realDataSource();
            field->loadDataSourceWithQueryKey(Value(search), qx::weakOrNull(&self, &panel, field, [fullList](const std::shared_ptr<QXFormSelectFieldCell>& self, const std::shared_ptr<QXTalkerView>& panel, const std::shared_ptr<QXFormFieldCellModel>& field, const QXOutcome& outcome) {
                if (self)
                    self->stopLoadingIndicator();
                // A search that failed shows no hits of its own: the panel keeps what it shows.
                if (!field || !outcome.success())
                    return;
                if (panel)
                    panel->setDataSource(field->realDataSource());
                field->setRealDataSource(fullList);
            }));
            return;
        }
        panel.setDataSource(filterOptions(field->realDataSource(), "text", search));
    }));

    panel.setSearchBarCleanBlock(qx::weakLambda(weakSelf, weakPanel, [](QXFormSelectFieldCell& self, QXTalkerView& panel) {
        if (auto field = self.fieldModel())
            panel.setDataSource(field->realDataSource());
    }));
}

// Opens the option list at once if the field has one, and otherwise loads it and opens from the
// completion.
void QXFormSelectFieldCell::showTalkerViewSelect()
{
    auto field = fieldModel();
    auto panel = m_talkerView.lock();
    // Busy means that a list is loading for the shared panel, perhaps for another cell; a tap
    // during that time is ignored, so two loads cannot compete for it.
    if (!field || !panel || !field->isEnable() || panel->isBusy())
        return;
    bool manyChoices = field->controlType() == QXControlTypeSearchableSelect;
    if (manyChoices) {
        panel->setTalkerType(talkerTypeSearchList);
        panel->setInputedString(selectValueText(field->value()));
    } else {
        panel->setTalkerType(talkerTypePicker);
    }
    panel->setDataSourceType(QXTalkerDataSourceType::Dictionaries);
    panel->setShowKey("text");
    Value options = field->realDataSource();
    panel->setDataSource(options);
    installPanelBlocks(*panel);

    if (hasEntries(options)) {
        // Turns the wheel to the current value by comparing option texts. A value that matches no
        // option sets no row.
        if (!manyChoices && QXCommonUtil::checkNotNull(field->value())) {
            if (auto index = indexOfOption(options, selectValueText(field->value())))
                panel->setPickerViewSelectedRow(static_cast<int64_t>(*index));
        }
        setIsEditing(true);
        panel->showTalkerView();
        return;
    }
    // An empty list without a data source type has nothing to load from, so the tap ends here.
    if (!QXCommonUtil::checkNotNull(field->dataSourceType()))
        return;
    panel->setIsBusy(true);
    startLoadingIndicator();
    auto weakSelf = qx::weakFrom(this);
    std::weak_ptr<QXTalkerView> weakPanel = panel;
    std::weak_ptr<QXFormFieldCellModel> weakField = field;
    // The completion also has to run when the cell is gone, because the panel must still be
    // released; it therefore receives null for what no longer exists, and each pointer is checked
    // before use.
    field->loadDataSourceWithQueryKey(Value(), qx::weakOrNull(weakSelf, weakPanel, weakField, [](const std::shared_ptr<QXFormSelectFieldCell>& self, const std::shared_ptr<QXTalkerView>& panel, const std::shared_ptr<QXFormFieldCellModel>& field, const QXOutcome& outcome) {
        if (self)
            self->stopLoadingIndicator();
        // Cleared before the checks that may return early. A failed load or a vanished cell would
        // otherwise leave the panel busy, and showTalkerViewSelect would refuse every later tap.
        if (panel)
            panel->setIsBusy(false);
        // A cell that was rebound to another field while the list loaded opens nothing for it.
        if (!self || !panel || !field || !outcome.success() || self->fieldModel() != field)
            return;
        // Another caller may have set the panel up while it was busy; it is set up afresh.
        bool manyChoices = field->controlType() == QXControlTypeSearchableSelect;
        panel->setTalkerType(manyChoices ? talkerTypeSearchList : talkerTypePicker);
        if (manyChoices)
            panel->setInputedString(selectValueText(field->value()));
        panel->setDataSourceType(QXTalkerDataSourceType::Dictionaries);
        panel->setShowKey("text");
        self->installPanelBlocks(*panel);
        Value options = field->realDataSource();
        panel->setDataSource(options);
        if (!manyChoices && QXCommonUtil::checkNotNull(field->value())) {
            if (auto index = indexOfOption(options, selectValueText(field->value())))
                panel->setPickerViewSelectedRow(static_cast<int64_t>(*index));
        }
        // A load that succeeds but brings no options opens nothing.
        if (hasEntries(panel->dataSource()) && hasEntries(options)) {
            self->setIsEditing(true);
            panel->showTalkerView();
        }
    }));
}

// Removes an earlier spinner first, so that a second search during a running one does not leave an
// orphan on the screen. Without a current screen no spinner is made, and the load goes on without
// one.
void QXFormSelectFieldCell::startLoadingIndicator()
{
    stopLoadingIndicator();
    auto current = QXSessionState::shared().currentViewController();
    if (!current)
        return;
    Rect screen = Screen::mainScreen().bounds();
    m_loadingIndicator = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
    m_loadingIndicator->setColor(Color::blackColor());
    // Centers the 30-point spinner across the screen, 150 points above the bottom: on a 400 by 800
    // screen its origin is 185, 650.
    m_loadingIndicator->setFrame(Rect(screen.width() / 2 - 15, screen.height() - 150, 30, 30));
    auto view = current->view();
    // Just below the topmost view of the screen, so the screen's own bar stays over it.
    size_t count = view->subviews().size();
    // With three subviews the index is 2, which is under the third. An empty view uses 0, as
    // subtracting 1 from an unsigned 0 would wrap to a huge index.
    view->insertSubviewAt(m_loadingIndicator, count > 0 ? count - 1 : 0);
    m_loadingIndicator->startAnimating();
}

// Does nothing when no spinner is shown, so callers need not check first.
void QXFormSelectFieldCell::stopLoadingIndicator()
{
    if (!m_loadingIndicator)
        return;
    m_loadingIndicator->stopAnimating();
    m_loadingIndicator->removeFromSuperview();
    m_loadingIndicator.reset();
}

// Opens the panel for typing. Confirmed text goes into the value, while text handed to the failure
// block is kept in tempValue and offered again at the next opening.
void QXFormSelectFieldCell::showTalkerViewInput()
{
    auto field = fieldModel();
    auto panel = m_talkerView.lock();
    if (!field || !panel || !field->isEnable())
        return;
    panel->setTalkerType(talkerTypeTextField);
    if (!field->dataLength().isNoneOrNull() && field->dataLength().intValue() > 0)
        panel->setInputLength(field->dataLength().intValue());

    auto weakSelf = qx::weakFrom(this);
    panel->setInputDoneBlock(qx::weakLambda(weakSelf, [](QXFormSelectFieldCell& self, const std::string& text) {
        auto field = self.fieldModel();
        if (!field)
            return;
        // Text equal to the stored value leaves the field untouched, so it does not count as an
        // edit; only the pending text is dropped.
        if (QXCommonUtil::checkNotNull(field->value()) && selectValueText(field->value()) == text) {
            field->setTempValue(Value());
            return;
        }
        auto label = self.valueLabel();
        if (!text.empty()) {
            label->setText(text);
            label->setTextColor(QXColorMaker::orangeFF5E5EWithAlpha(1));
        } else {
            // Clearing the text stores an empty string as the value, and the label shows the
            // field's empty text or a general prompt in its place.
            label->setText(QXCommonUtil::checkNotNull(field->emptyText()) ? selectValueText(field->emptyText()) : std::string("请输入或选择"));
            label->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
        }
        field->setValue(Value(text));
        field->setTempValue(Value());
    }));
    panel->setInputFaildBlock(qx::weakLambda(weakSelf, [](QXFormSelectFieldCell& self, const std::string& text) {
        if (auto field = self.fieldModel())
            field->setTempValue(Value(text));
    }));
    // Pending text from an unfinished input wins over the stored value, so the user goes on from
    // what was typed last.
    if (field->tempValue().isString() && !field->tempValue().asString().empty())
        panel->setInputedString(field->tempValue().asString());
    else if (QXCommonUtil::checkNotNull(field->value()))
        panel->setInputedString(selectValueText(field->value()));
    panel->setPlaceholder("请输入" + selectValueText(field->caption()));
    setIsEditing(true);
    panel->showTalkerView();
}

