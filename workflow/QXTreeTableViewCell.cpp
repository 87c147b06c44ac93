/*
 * Shows one tree record as a table row and turns a tap on its select button into a selection
 * change and a delegate call. Refreshing binds row and record to each other, gathers level,
 * heights and texts from either record type, and then places the subviews from those numbers.
 * Subviews are made on first use and kept, so the optional ones have to be taken out again when
 * the next record does not need them. The record's level must have been set before, because the
 * row measures no text itself.
 */
#include "workflow/QXTreeTableViewCell.h"

#include "foundation/QXColorMaker.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "workflow/QXPositionModel.h"
#include "workflow/QXRoleModel.h"
#include "workflow/QXTreeRecords.h"

using namespace qx;

QXTreeTableViewCell::QXTreeTableViewCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
    m_style.setColor("body", QXColorMaker::grayA3A3A3WithAlpha(1));
    // The name has to match the R tag that the records write into their details.
    m_style.setColor("R", QXColorMaker::redFF3B30WithAlpha(1));
    setBackgroundColor(Color::clearColor());
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setClipsToBounds(true);
}

QXTreeTableViewCell::~QXTreeTableViewCell() = default;

std::shared_ptr<Label> QXTreeTableViewCell::titleLabel()
{
    if (!m_titleLabel) {
        m_titleLabel = std::make_shared<Label>();
        // The records measure their titles at size 14, so the two have to change together.
        m_titleLabel->setFont(Font::systemFontOfSize(14));
        m_titleLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
        m_titleLabel->setBackgroundColor(Color::clearColor());
        // No line limit, to match the unlimited height the records measure with.
        m_titleLabel->setNumberOfLines(0);
    }
    return m_titleLabel;
}

std::shared_ptr<Label> QXTreeTableViewCell::describeLabel()
{
    if (!m_describeLabel) {
        m_describeLabel = std::make_shared<Label>();
        // Size 12 is what the records measure the details with.
        m_describeLabel->setFont(Font::systemFontOfSize(12));
        m_describeLabel->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
        m_describeLabel->setBackgroundColor(Color::clearColor());
        m_describeLabel->setNumberOfLines(0);
    }
    return m_describeLabel;
}

std::shared_ptr<ImageView> QXTreeTableViewCell::iconView()
{
    if (!m_iconView) {
        m_iconView = std::make_shared<ImageView>();
        m_iconView->setBackgroundColor(Color::clearColor());
    }
    return m_iconView;
}

std::shared_ptr<Label> QXTreeTableViewCell::expandLabel()
{
    if (!m_expandLabel) {
        m_expandLabel = std::make_shared<Label>();
        // Falls back to the system font when the icon font is not available, so the label still
        // gets a font.
        m_expandLabel->setFont(Font::fontWithName("icomoon", 18).value_or(Font::systemFontOfSize(18)));
        m_expandLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
        m_expandLabel->setBackgroundColor(Color::clearColor());
    }
    return m_expandLabel;
}

std::shared_ptr<Button> QXTreeTableViewCell::selectButton()
{
    if (!m_selectButton) {
        m_selectButton = std::make_shared<Button>();
        // The cell owns the button, so the action holds the cell weakly; a strong capture would
        // form a cycle that keeps both alive.
        m_selectButton->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXTreeTableViewCell& self, Control& sender) { self.selecteButtonClicked(static_cast<Button&>(sender)); }));
    }
    return m_selectButton;
}

void QXTreeTableViewCell::refreshExpandMark(bool isExpand)
{
    // Makes the label if needed but does not add it to the row; refreshUIWithModel does that for
    // records with sub-items.
    expandLabel()->setText(isExpand ? expandedMark : collapsedMark);
}

void QXTreeTableViewCell::refreshUIWithModel(const std::shared_ptr<QXBaseModel>& record)
{
    // Bound first, even to null, so that the previous record's cell() stops answering with this
    // row. With a null record the old contents stay, but the select button no longer does
    // anything.
    m_dataModel = record;
    if (!record)
        return;
    auto self = qx::sharedFrom(this);
    // Added on the first showing: a cell cannot hand itself to a subview while it is being made.
    if (!iconView()->superview()) {
        addSubview(iconView());
        addSubview(titleLabel());
        addSubview(describeLabel());
    }

    int64_t level = 0;
    RowHeights heights;
    std::string title;
    std::string details;
    bool selectable = true;
    bool fromWorkflow = false;
    std::string icon;
    // Needs both the record type and the tree type. A positions record in a row still set to the
    // roles tree falls through to the last branch.
    if (auto position = std::dynamic_pointer_cast<QXPositionModel>(record); position && m_treeType == QXTreeType::Positions) {
        position->setCell(self);
        level = position->level();
        heights = position->cellHeight();
        // A name that is not a string gives an empty title.
        title = position->text().isString() ? position->text().stringValue() : std::string();
        details = position->details();
        // Units cannot be selected; records of the roles tree keep the default of true.
        selectable = !position->isUnit();
        icon = position->isUnit() ? "icon_ou" : "icon_position";
        fromWorkflow = position->isFromWorkFlow();
    } else if (auto role = std::dynamic_pointer_cast<QXRoleModel>(record)) {
        role->setCell(self);
        level = role->level();
        heights = role->cellHeight();
        title = role->name().isString() ? role->name().stringValue() : std::string();
        details = role->details();
        icon = role->isRole() ? "icon_position" : "icon_ou";
        fromWorkflow = role->isFromWorkFlow();
    } else if (auto other = std::dynamic_pointer_cast<QXPositionModel>(record)) {
        // A positions record shown in a row not told its tree reads as the positions tree.
        m_treeType = QXTreeType::Positions;
        // With the tree type now set, the first branch matches, so this recurses just once.
        refreshUIWithModel(other);
        return;
    }

    double width = Screen::mainScreen().size().width;
    double h = heights.height;
    double indent = 20 * static_cast<double>(level);
    iconView()->setImage(ImageCatalog::named(icon));
    titleLabel()->setText(title);
    describeLabel()->setAttributedText(m_style.attributedStringFromMarkup(details));

    Rect titleFrame;
    Rect detailsFrame;
    if (QXTreeRecords::subItems(*record).empty()) {
        // A reused row may still carry the mark of an earlier record.
        expandLabel()->removeFromSuperview();
        iconView()->setFrame(Rect(indent + 10, (h - 35) / 2, 35, 35));
        // At level 1 on a 375-point screen the text starts at 70 and is 375 - 80 = 295 wide,
        // ending 10 points before the edge.
        titleFrame = Rect(indent + 50, 5, width - (indent + 60), heights.titleHeight);
        detailsFrame = Rect(indent + 50, heights.titleHeight + 5, width - (indent + 60), heights.detailsHeight);
    } else {
        refreshExpandMark(QXTreeRecords::isExpand(*record));
        expandLabel()->setFrame(Rect(indent + 10, (h - 20) / 2, 20, 20));
        addSubview(expandLabel());
        iconView()->setFrame(Rect(indent + 30, (h - 35) / 2, 35, 35));
        // The mark shifts icon and text right by 20, so the same record with sub-items starts its
        // text at 90 with a width of 275. setLevel subtracts the same 20.
        titleFrame = Rect(indent + 70, 5, width - (indent + 80), heights.titleHeight);
        detailsFrame = Rect(indent + 70, heights.titleHeight + 5, width - (indent + 80), heights.detailsHeight);
    }
    // The other branch tests the field instead of calling selectButton(), so no button is made
    // merely to be removed.
    if (fromWorkflow && selectable) {
        auto button = selectButton();
        button->setFrame(Rect(width - 45, 0, 45, h));
        // Leaves 25 by 25 points for the image: 45 - 5 - 15 across, and the row height less two
        // equal margins down.
        button->setContentEdgeInsets(EdgeInsets { (h - 25) / 2, 5, (h - 25) / 2, 15 });
        button->setImage(ImageCatalog::named(QXTreeRecords::selected(*record) ? "icon_selected1" : "icon_selected0"));
        addSubview(button);
        // The button takes 45 points, but the text already stops 10 short of the edge, so 35 more
        // are enough.
        titleFrame.size.width -= 35;
        detailsFrame.size.width -= 35;
    } else if (m_selectButton)
        m_selectButton->removeFromSuperview();
    titleLabel()->setFrame(titleFrame);
    describeLabel()->setFrame(detailsFrame);
}

void QXTreeTableViewCell::selecteButtonClicked(Button& button)
{
    // Holds the record strongly until the end, so it stays alive through the delegate call.
    auto record = dataModel();
    if (!record)
        return;
    // Touches are off while the delegate runs, so another tap cannot toggle the record in the
    // middle of it.
    button.setUserInteractionEnabled(false);
    bool nowSelected = !QXTreeRecords::selected(*record);
    // Stored before the delegate is told, so the delegate already sees the new state on the
    // record.
    QXTreeRecords::setSelected(*record, nowSelected);
    button.setImage(ImageCatalog::named(nowSelected ? "icon_selected1" : "icon_selected0"));
    if (auto delegate = m_delegate.lock()) {
        if (nowSelected)
            delegate->didSelectCell(*this, record);
        else
            delegate->didDeselectCell(*this, record);
    }
    button.setUserInteractionEnabled(true);
}
