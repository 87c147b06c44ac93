/*
 * Lays out a reusable table row for one report column and writes a touch straight back into that
 * column's model. refreshWithModel resets the row to a bare header, then adds the views the
 * setting type calls for; showStatus and touchesEnded later work from the column and type it
 * stored. The column is held weakly, so once its owner drops it the row keeps its last look and a
 * touch toggles nothing.
 */
#include "report/QXReportFieldListTableViewCell.h"

#include "foundation/QXColorMaker.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "report/model/QXReportColumnCellModel.h"

using namespace qx;

namespace {

// Strings pass through as they are, none or null gives an empty text, and other values show their
// description.
std::string fieldListText(const Value& value)
{
    return value.isString() ? value.stringValue() : value.isNoneOrNull() ? std::string() : value.description();
}

} // namespace

QXReportFieldListTableViewCell::QXReportFieldListTableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
{
    m_headerLabel = std::make_shared<Label>();
    m_headerLabel->setBackgroundColor(Color::clearColor());
    m_headerLabel->setFont(Font::systemFontOfSize(13));
    m_headerLabel->setNumberOfLines(0);
    m_valueLabel = std::make_shared<Label>();
    m_valueLabel->setBackgroundColor(Color::clearColor());
    m_valueLabel->setFont(Font::systemFontOfSize(13));
    m_valueLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    m_statusImageView = std::make_shared<ImageView>();
    m_statusImageView->setBackgroundColor(Color::clearColor());
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setClipsToBounds(true);
    // Just the header belongs to every row; refreshWithModel attaches the value label or the mark
    // when the type needs it.
    contentView()->addSubview(m_headerLabel);
}

QXReportFieldListTableViewCell::~QXReportFieldListTableViewCell() = default;

void QXReportFieldListTableViewCell::refreshWithModel(const std::shared_ptr<QXReportColumnCellModel>& column, ReportSettingType type)
{
    m_columnModel = column;
    m_actionType = type;
    if (!column)
        return;
    double width = Screen::mainScreen().size().width;
    m_headerLabel->setFrame(Rect(20, 10, width - 60, column->height() - 20));
    m_headerLabel->setTextAlignment(TextAlignment::Left);
    m_headerLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    m_headerLabel->setText(fieldListText(column->header()));
    // A reused row may still carry another type's views, so both come off before the switch adds
    // what this type needs.
    m_statusImageView->removeFromSuperview();
    m_valueLabel->removeFromSuperview();
    m_statusImageName.clear();
    switch (type) {
    case ReportSettingType::Statistics: {
        contentView()->addSubview(m_valueLabel);
        // With a width of 400, third is 120: the header spans 20 to 140 and the value 155 to 380,
        // leaving 20 at the right edge.
        double third = (width - 40) / 3;
        m_headerLabel->setFrame(Rect(20, 10, third, column->summaryHeight() - 20));
        m_headerLabel->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
        m_headerLabel->setText(fieldListText(column->header()) + "\n(" + fieldListText(column->summary()) + ")");
        m_valueLabel->setFrame(Rect(third + 35, 10, (width - 40) * 2 / 3 - 15, column->summaryHeight() - 20));
        m_valueLabel->setText(fieldListText(column->summaryResult()));
        break;
    }
    case ReportSettingType::Hide:
    case ReportSettingType::Highlight:
        contentView()->addSubview(m_statusImageView);
        m_statusImageView->setFrame(Rect(width - 40, (column->height() - 25) / 2, 25, 25));
        showStatus();
        break;
    case ReportSettingType::SortDescending:
    case ReportSettingType::SortAscending:
        break;
    }
}

void QXReportFieldListTableViewCell::showStatus()
{
    auto column = m_columnModel.lock();
    if (!column)
        return;
    // For Hide the mark means shown, so it inverts isHidden: a hidden column gets icon_selected0.
    bool selected = m_actionType == ReportSettingType::Highlight ? column->isHighlighted() : !column->isHidden();
    m_statusImageName = selected ? "icon_selected1" : "icon_selected0";
    m_statusImageView->setImage(ImageCatalog::named(m_statusImageName));
}

void QXReportFieldListTableViewCell::touchesEnded(const TouchList& touches)
{
    TableViewCell::touchesEnded(touches);
    auto column = m_columnModel.lock();
    if (!column)
        return;
    if (m_actionType == ReportSettingType::Highlight)
        column->setIsHighlighted(!column->isHighlighted());
    else if (m_actionType == ReportSettingType::Hide)
        column->setIsHidden(!column->isHidden());
    else
        return;
    // Reached after a toggle only, since the sort and statistics types return above; it redraws
    // the mark from the model's new state.
    showStatus();
}
