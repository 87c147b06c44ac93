/*
 * Lays out a table row for one report query condition and writes edited values back into that
 * condition. refreshWithQueryModel() detaches the previous value views, then places the ones the
 * data type and operator call for; views are made once and reused. A tap goes through
 * selectButtonTouchUp(), beginEdit() or pullDownButtonClicked() to askDelegate(), and the host's
 * answer returns through setValue(), where the sub-view's identity, type and tag decide which
 * field is written. Address levels share m_addressDic, in which a choice at one level files the
 * list for the next. The row holds condition and delegate weakly, so something else must keep them
 * alive.
 */
#include "report/query/QXReportQueryTableViewCell.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXLabel.h"
#include "platform/base/Bundle.h"
#include "platform/base/FileSystem.h"
#include "platform/base/TextSplit.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "report/QXSelectButton.h"
#include "report/model/QXReportQueryModel.h"
#include "report/model/ReportOperator.h"
#include "report/query/QXReportQueryTabelViewCellDelegate.h"
#include "report/query/ReportAddressQueryValue.h"

#include <algorithm>
#include <mutex>

using namespace qx;

namespace {

std::string shownText(const Value& value)
{
    return QXCommonUtil::checkNotNull(value) ? value.description() : std::string();
}

// The date of a value written as "yyyy-MM-ddTHH:mm:ss": the part before the first "T".
std::string datePart(const Value& value)
{
    if (!QXCommonUtil::checkNotNull(value))
        return {};
    std::string text = value.description();
    // Without a "T", find() returns npos and substr() keeps the whole text, so a plain date passes
    // through unchanged.
    return text.substr(0, text.find('T'));
}

// Slots count from 1 and stand 40 points apart: slot 1 is at y 10, slot 2 at 50 and slot 5 at 170.
// With a slot height of 30 this leaves a gap of 10 between them.
double slotY(int slot)
{
    return 10 + 40 * (slot - 1);
}

size_t levelOf(const QXReportQueryModel& model)
{
    // A zero or negative level becomes 0, since a negative number cast to size_t would turn into a
    // huge count of address buttons.
    int64_t level = model.level().integerValue();
    return level > 0 ? static_cast<size_t>(level) : 0;
}

// Tells the operators that compare with one date from the rest. A date condition whose code is
// neither listed here nor the range code gets no date button at all.
bool isSingleDateCode(const Value& code)
{
    if (!code.isString())
        return false;
    static const char* codes[] = { "", "=", "<>", ">", "<", ">=", "<=" };
    return std::any_of(std::begin(codes), std::end(codes), [&](const char* each) { return code.asString() == each; });
}

} // namespace

QXReportQueryTableViewCell::QXReportQueryTableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
    , m_headerLabel(std::make_shared<Label>())
    , m_operatorButton(QXSelectButton::create())
{
    setSelectionStyle(TableViewCellSelectionStyle::None);
    // A locked condition has a row of height 0, which must show nothing.
    setClipsToBounds(true);
    m_headerLabel->setBackgroundColor(Color::clearColor());
    m_headerLabel->setFont(Font::systemFontOfSize(14));
    m_headerLabel->setNumberOfLines(0);
    contentView()->addSubview(m_headerLabel);
    m_operatorButton->setBackgroundColor(QXColorMaker::grayF5F5F5WithAlpha(1));
    m_operatorButton->setImageName("icon_down");
    contentView()->addSubview(m_operatorButton);
    for (ReportQueryDataType type : reportQueryDataTypeCodes.codes())
        m_operatorDataSources.push_back(ReportOperator::labelsForDataType(type));
    // The root list is filed once, under level 0. Later changes touch level 1 and deeper, so the
    // first address button keeps its list however often the row is reused.
    Value tree = addressTree();
    if (tree.isArray())
        m_addressDic.set(addressKey(0), tree);
}

QXReportQueryTableViewCell::~QXReportQueryTableViewCell() = default;

Value QXReportQueryTableViewCell::addressTree()
{
    // The tree can be large, so it is parsed once per resource file rather than once per row;
    // rows only read it.
    static std::mutex mutex;
    static std::string loadedPath;
    static Value tree;
    std::string path = Bundle::mainBundle().pathForResource("Address", "json");
    // The lock covers the check, the load and the copy into the return value, because the two
    // statics are shared by all rows.
    std::lock_guard lock(mutex);
    if (path != loadedPath) {
        // The path is recorded before the read, so a file that can't be read or isn't an array
        // leaves the tree as none and isn't tried again for each new row.
        loadedPath = path;
        tree = Value();
        if (!path.empty()) {
            if (auto bytes = FileSystem::read(path)) {
                Value parsed = QXCommonUtil::jsonWithData(*bytes);
                if (parsed.isArray())
                    tree = parsed;
            }
        }
    }
    return tree;
}

std::string QXReportQueryTableViewCell::addressKey(size_t level)
{
    return "address" + std::to_string(level);
}

// The tag carries the button's role: 0 to 3 is an address level, and startDateTag or endDateTag
// marks a date. The row must already be owned by a shared_ptr here, since it hands itself over as
// delegate.
std::shared_ptr<QXSelectButton> QXReportQueryTableViewCell::makeSelectButton(const std::string& imageName, int tag)
{
    auto button = QXSelectButton::create();
    button->setBackgroundColor(QXColorMaker::grayF5F5F5WithAlpha(1));
    button->setImageName(imageName);
    button->setTag(tag);
    button->setTextAlignment(TextAlignment::Left);
    button->setDelegate(qx::sharedFrom(this));
    return button;
}

// Tag 0 marks the start or single value and tag 1 the end value; setValue() relies on this under
// the range operator.
std::shared_ptr<QXLabel> QXReportQueryTableViewCell::makeValueLabel(int tag)
{
    auto label = std::make_shared<QXLabel>();
    label->setBackgroundColor(QXColorMaker::grayF5F5F5WithAlpha(1));
    label->setFont(Font::systemFontOfSize(14));
    label->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    label->setTag(tag);
    label->addActionForTouchUpInside(qx::weakCallback(this, &QXReportQueryTableViewCell::beginEdit));
    return label;
}

std::shared_ptr<Button> QXReportQueryTableViewCell::pullDownButton()
{
    if (!m_pullDownButton) {
        m_pullDownButton = std::make_shared<Button>();
        m_pullDownButton->setBackgroundColor(QXColorMaker::grayF5F5F5WithAlpha(1));
        m_pullDownButton->setImage(ImageCatalog::named("icon_down"));
        m_pullDownButton->addTarget(this, "pullDownButtonClicked:", ControlEventTouchUpInside, qx::weakLambda(this, [](QXReportQueryTableViewCell& self, Control& sender) { self.pullDownButtonClicked(static_cast<Button&>(sender)); }));
    }
    return m_pullDownButton;
}

std::shared_ptr<QXLabel> QXReportQueryTableViewCell::valueLabelStart()
{
    if (!m_valueLabelStart)
        m_valueLabelStart = makeValueLabel(0);
    return m_valueLabelStart;
}

std::shared_ptr<QXLabel> QXReportQueryTableViewCell::valueLabelEnd()
{
    if (!m_valueLabelEnd)
        m_valueLabelEnd = makeValueLabel(1);
    return m_valueLabelEnd;
}

std::shared_ptr<QXSelectButton> QXReportQueryTableViewCell::dateButtonStart()
{
    if (!m_dateButtonStart)
        m_dateButtonStart = makeSelectButton("icon_calender", startDateTag);
    return m_dateButtonStart;
}

std::shared_ptr<QXSelectButton> QXReportQueryTableViewCell::dateButtonEnd()
{
    if (!m_dateButtonEnd)
        m_dateButtonEnd = makeSelectButton("icon_calender", endDateTag);
    return m_dateButtonEnd;
}

// Does not call the base class, so selecting the row changes nothing in it.
void QXReportQueryTableViewCell::setSelected(bool, bool)
{
}

// Detaches the value views but keeps the objects for the next layout. The header and the operator
// button stay in place.
void QXReportQueryTableViewCell::removeSubViews()
{
    for (auto& button : m_addressButtons)
        button->removeFromSuperview();
    // Reads the members rather than the accessors, which would create views just to remove them;
    // views not made yet are null and skipped.
    for (View* view : std::initializer_list<View*> { m_valueLabelStart.get(), m_valueLabelEnd.get(), m_dateButtonStart.get(), m_dateButtonEnd.get(), m_pullDownButton.get() }) {
        if (view)
            view->removeFromSuperview();
    }
}

// Can be called again and again on a reused row: the old value views go first, so none of the
// previous condition's slots remain. A condition without a data type gets only its header and
// operator.
void QXReportQueryTableViewCell::refreshWithQueryModel(const std::shared_ptr<QXReportQueryModel>& model)
{
    m_queryModel = model;
    removeSubViews();
    auto content = contentView();
    content->bringSubviewToFront(m_operatorButton.get());
    // Set here and not in the constructor, where no shared_ptr owns the row yet.
    m_operatorButton->setDelegate(qx::sharedFrom(this));
    if (!model)
        return;

    double headerHeight = model->headerHeight();
    // A header lower than 30 is centred in a 50-point row: height 20 gives y 15. At 30 the formula
    // would give 10, the fixed top used for taller headers, so the two cases meet without a jump.
    double headerY = headerHeight < 30 ? (50 - headerHeight) / 2 : 10;
    m_headerLabel->setFrame(Rect(10, headerY, 65, headerHeight));
    m_headerLabel->setText(shownText(model->header()));
    m_headerLabel->setTextColor(model->nullabel() ? QXColorMaker::gray171717WithAlpha(1) : QXColorMaker::redFF3B30WithAlpha(1));

    m_operatorButton->setFrame(Rect(85, 10, 90, 30));
    if (QXCommonUtil::checkNotNull(model->Operator()))
        m_operatorButton->setTitle(model->Operator().description());
    else if (QXCommonUtil::checkNotNull(model->defaultOperator()))
        m_operatorButton->setTitle(model->defaultOperator().description());
    m_operatorButton->setHidden(!model->showOperator().boolValue());

    double screenWidth = Screen::mainScreen().size().width;
    // Leaves a margin of 10 at the right of the value column: on a screen 375 wide the width is
    // 180, and the column runs from 185 to 365.
    double width = screenWidth - 195;
    auto slot = [&](const std::shared_ptr<View>& view, int number) {
        view->setFrame(Rect(valueX, slotY(number), width, slotHeight));
        content->addSubview(view);
    };
    const Value& code = model->operatorName();
    std::string codeText = code.isString() ? code.asString() : std::string();
    auto type = model->queryDataType();
    if (!type)
        return;
    switch (*type) {
    case ReportQueryDataType::Text:
        slot(valueLabelStart(), 1);
        m_valueLabelStart->setText(shownText(model->destValue()));
        addPullDownButton(*model, screenWidth);
        break;
    case ReportQueryDataType::Number:
        slot(valueLabelStart(), 1);
        if (codeText == ReportOperator::range) {
            m_valueLabelStart->setText(shownText(model->startValue()));
            slot(valueLabelEnd(), 2);
            m_valueLabelEnd->setText(shownText(model->endValue()));
        } else
            m_valueLabelStart->setText(shownText(model->destValue()));
        break;
    case ReportQueryDataType::Date:
        if (codeText == ReportOperator::range) {
            slot(dateButtonStart(), 1);
            m_dateButtonStart->setTitle(datePart(model->startValue()));
            slot(dateButtonEnd(), 2);
            m_dateButtonEnd->setTitle(datePart(model->endValue()));
        } else if (isSingleDateCode(code)) {
            // A single date lives in the start value, not in destValue; setValue() writes it back
            // there through the start button's tag.
            slot(dateButtonStart(), 1);
            m_dateButtonStart->setTitle(datePart(model->startValue()));
        }
        break;
    case ReportQueryDataType::Choice:
        // The typed-input operator is tested before the address flag, so an address condition can
        // also be entered as free text in one label.
        if (codeText == ReportOperator::input) {
            slot(valueLabelStart(), 1);
            m_valueLabelStart->setText(shownText(model->destValue()));
        } else if (model->isAddress().boolValue())
            layoutAddressButtons(*model, width);
        else {
            // A choice condition that is no address picks one of the values its form field holds,
            // offered by the pull-down button as for a text condition.
            slot(valueLabelStart(), 1);
            m_valueLabelStart->setText(shownText(model->destValue()));
            addPullDownButton(*model, screenWidth);
        }
        break;
    }
}

void QXReportQueryTableViewCell::addPullDownButton(const QXReportQueryModel& model, double screenWidth)
{
    // Only a condition with a list to read offers one; the others take a typed value.
    if (!model.hasChoiceList())
        return;
    // Covers the right end of the value label: on a screen 375 wide it runs from 335 to 365, where
    // the label ends too. It has to be added after the label to lie on top of it.
    pullDownButton()->setFrame(Rect(screenWidth - 40, 10, 30, 30));
    contentView()->addSubview(m_pullDownButton);
}

// Shows one button per level, at most four. Level 5 means four buttons plus a typed detail line in
// the fifth slot.
void QXReportQueryTableViewCell::layoutAddressButtons(QXReportQueryModel& model, double width)
{
    size_t level = levelOf(model);
    size_t shown = std::min(level, maximumAddressButtons);
    // The pool grows and never shrinks. A button's index is its tag, and the tag is also the level
    // used to look up its list in m_addressDic.
    while (m_addressButtons.size() < shown)
        m_addressButtons.push_back(makeSelectButton("icon_down", static_cast<int>(m_addressButtons.size())));
    m_shownAddressLevels = shown;
    auto content = contentView();
    for (size_t index = 0; index < shown; ++index) {
        auto& button = m_addressButtons[index];
        button->setFrame(Rect(valueX, slotY(static_cast<int>(index) + 1), width, slotHeight));
        // Blanked before the stored value is applied, as a reused button may still show another
        // condition's region.
        button->setTitle({});
        content->addSubview(button);
    }
    if (level == 5) {
        valueLabelStart()->setFrame(Rect(valueX, slotY(5), width, slotHeight));
        m_valueLabelStart->setText({});
        content->addSubview(m_valueLabelStart);
    }
    if (QXCommonUtil::checkNotNull(model.destValue())) {
        // The stored value joins the levels with "|". With three levels, "A|B" fills the first two
        // buttons and leaves the third blank; parts beyond the shown buttons are not given to a
        // button.
        auto parts = qx::splitText(model.destValue().description(), "|");
        for (size_t index = 0; index < parts.size() && index < shown; ++index)
            m_addressButtons[index]->setTitle(parts[index]);
        if (level == 5 && parts.size() == 5)
            m_valueLabelStart->setText(parts[4]);
    }
}

// Gives 0 until an address condition has been laid out, and never more than the buttons that
// exist, so callers can index m_addressButtons with it.
size_t QXReportQueryTableViewCell::shownAddressButtonCount() const
{
    return std::min(m_shownAddressLevels, m_addressButtons.size());
}

// The common way out for every tap. Without a delegate the tap is dropped; if the condition is
// gone, the header is passed as none.
void QXReportQueryTableViewCell::askDelegate(const std::shared_ptr<View>& subView, const Value& oldValue, int64_t editType, const Value& list)
{
    auto delegate = m_delegate.lock();
    auto model = m_queryModel.lock();
    if (!delegate)
        return;
    delegate->queryCellView(*this, model ? model->header() : Value(), subView, oldValue, static_cast<ReportQueryEditType>(editType), list);
}

void QXReportQueryTableViewCell::selectButtonTouchUp(QXSelectButton& button)
{
    auto model = m_queryModel.lock();
    if (!model)
        return;
    auto subView = qx::sharedFrom(&button);
    // The operator button is recognised by identity and must be tested first, because it is given
    // no tag and would otherwise be judged by its tag like the date and address buttons.
    if (&button == m_operatorButton.get()) {
        Value labels = Value::array();
        if (auto type = model->queryDataType()) {
            for (auto& label : ReportOperator::labelsForDataType(*type))
                labels.append(Value(label));
        }
        askDelegate(subView, Value(button.title()), ReportQueryEditTypeChoice, labels);
        return;
    }
    if (button.tag() >= firstDateTag) {
        askDelegate(subView, Value(button.title()), ReportQueryEditTypeDate, Value());
        return;
    }
    // What remains is an address button. Its list was filed by the choice made one level up, or by
    // the constructor for level 0.
    askDelegate(subView, Value(button.title()), ReportQueryEditTypeChoice, m_addressDic.get(addressKey(static_cast<size_t>(button.tag()))));
}

void QXReportQueryTableViewCell::beginEdit(QXLabel& label)
{
    askDelegate(qx::sharedFrom(&label), Value(label.text()), ReportQueryEditTypeText, Value());
}

void QXReportQueryTableViewCell::pullDownButtonClicked(Button& sender)
{
    auto model = m_queryModel.lock();
    if (!model)
        return;
    sender.setUserInteractionEnabled(false);
    // The label's text is read when the choices arrive, so the editor starts from what the label
    // shows at that moment.
    model->getDataSourceWithFinishedBlock(qx::weakLambda(this, [](QXReportQueryTableViewCell& self, const Value& choices) {
        auto label = self.valueLabelStart();
        self.askDelegate(label, Value(label->text()), ReportQueryEditTypeChoice, choices);
    }));
    sender.setUserInteractionEnabled(true);
}

// Takes the sub-view that askDelegate() handed out and writes to the row and the condition
// together. It does nothing once the condition is gone or without a sub-view.
void QXReportQueryTableViewCell::setValue(const Value& value, const Value& operatorName, const std::shared_ptr<View>& subView)
{
    auto model = m_queryModel.lock();
    if (!model || !subView)
        return;
    std::string text = shownText(value);
    if (subView == m_operatorButton) {
        m_operatorButton->setTitle(text);
        model->setOperator(value);
        model->setOperatorName(operatorName);
        // Values entered for the old operator may not suit the new one, for instance a start and
        // end pair after leaving the range operator, so all three are dropped.
        model->setDestValue(Value());
        model->setStartValue(Value());
        model->setEndValue(Value());
        // Comes last because the host reloads its table, which should find the condition already
        // updated.
        if (auto delegate = m_delegate.lock())
            delegate->refreshUI();
        return;
    }
    if (auto button = std::dynamic_pointer_cast<QXSelectButton>(subView)) {
        if (button->tag() >= firstDateTag) {
            // The button shows only the date part, while the condition keeps the value as it was
            // given.
            button->setTitle(datePart(value));
            if (button->tag() == startDateTag)
                model->setStartValue(value);
            else
                model->setEndValue(value);
            return;
        }
        size_t level = static_cast<size_t>(std::max(0, button->tag()));
        button->setTitle(text);
        // The chosen name is looked up in this level's own list, and its children become the list
        // of the next level. A region without children removes that entry, so no list of an
        // earlier choice is offered.
        Value children = findAddressArrayWhitName(text, m_addressDic.get(addressKey(level)));
        if (children.isArray())
            m_addressDic.set(addressKey(level + 1), children);
        else
            m_addressDic.remove(addressKey(level + 1));
        // Starts one level below the choice. Choosing at level 1 files "address2", then blanks
        // buttons 2 and 3 and removes "address3" and "address4"; the new "address2" survives. The
        // title must be set before this call, which builds the value from the titles.
        clearAddressFromIndex(level + 1);
        return;
    }
    if (auto label = std::dynamic_pointer_cast<Label>(subView))
        label->setText(text);
    const Value& code = model->operatorName();
    if (code.isString() && code.asString() == ReportOperator::range) {
        if (subView->tag() == 0)
            model->setStartValue(value);
        else
            model->setEndValue(value);
        return;
    }
    model->setDestValue(value);
    // The edited label is the detail line of an address, so the bare text just stored is replaced
    // by the full joined value. Index 5 lies past the four buttons: nothing is cleared, and only
    // the value is rebuilt.
    if (model->queryDataType() == ReportQueryDataType::Choice && model->isAddress().boolValue() && !(code.isString() && code.asString() == ReportOperator::input))
        clearAddressFromIndex(5);
}

// The first node with the name decides. A missing or empty "Children" gives none, just like an
// unknown name, so callers need to test only for an array.
Value QXReportQueryTableViewCell::findAddressArrayWhitName(const std::string& name, const Value& list)
{
    if (!list.isArray())
        return Value();
    for (auto& node : list.items()) {
        if (!node.isDictionary() || node.get("Name").description() != name)
            continue;
        Value children = node.get("Children");
        return children.isArray() && !children.empty() ? children : Value();
    }
    return Value();
}

void QXReportQueryTableViewCell::clearAddressFromIndex(size_t index)
{
    auto model = m_queryModel.lock();
    size_t shown = shownAddressButtonCount();
    for (size_t level = index; level < m_addressButtons.size(); ++level) {
        m_addressButtons[level]->setTitle({});
        // Button n's choice produced the list for n + 1, so that list goes together with the
        // title. The list at the starting index stays, since it belongs to the level above.
        m_addressDic.remove(addressKey(level + 1));
    }
    if (!model)
        return;
    // Only the levels the condition offers make its value: a row that showed a deeper condition
    // before keeps its extra buttons, which must not add empty parts.
    std::vector<std::string> titles;
    for (size_t level = 0; level < shown; ++level)
        titles.push_back(m_addressButtons[level]->title());
    // Set only for level 5, even when the text is empty, so join() can tell a condition with a
    // detail line from one that has none. Three levels give three titles and no detail; level 5
    // gives four titles and a detail.
    std::optional<std::string> detail;
    if (levelOf(*model) == 5)
        detail = m_valueLabelStart ? m_valueLabelStart->text() : std::string();
    model->setDestValue(Value(ReportAddressQueryValue::join(titles, detail)));
}
