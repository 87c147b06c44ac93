/*
 * Draws a reminder as a white card with a round number, the text and, while unread, a red mark.
 * Subviews are made on first use and kept for the life of the cell, while refreshUIWithOrderIndex
 * sets anew whatever depends on the reminder, because table cells are reused. The layout relies on
 * the height and text widths worked out in QXRemindCellDataModel.
 */
#include "home/QXRemindTableViewCell.h"

#include "foundation/QXColorMaker.h"
#include "home/QXRemindCellDataModel.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

using namespace qx;

QXRemindTableViewCell::QXRemindTableViewCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setClipsToBounds(true);
    setBackgroundColor(QXColorMaker::greenD6EFE2WithAlpha(1.0));
}

QXRemindTableViewCell::~QXRemindTableViewCell() = default;

// Building the card also builds the number and text labels inside it. The unread mark is not part
// of it, as it comes and goes with the reminder's status.
std::shared_ptr<View> QXRemindTableViewCell::customContentView()
{
    if (!m_customContentView) {
        m_customContentView = std::make_shared<View>();
        m_customContentView->setBackgroundColor(Color::whiteColor());
        m_customContentView->addSubview(orderIndexLabel());
        m_customContentView->addSubview(contentLabel());
    }
    return m_customContentView;
}

std::shared_ptr<Label> QXRemindTableViewCell::orderIndexLabel()
{
    if (!m_orderIndexLabel) {
        m_orderIndexLabel = std::make_shared<Label>();
        m_orderIndexLabel->setBackgroundColor(Color::fromRGB255(232, 247, 242));
        m_orderIndexLabel->setTextColor(Color::fromRGB255(0, 193, 123));
        m_orderIndexLabel->setTextAlignment(TextAlignment::Center);
        m_orderIndexLabel->setAdjustsFontSizeToFitWidth(true);
        m_orderIndexLabel->setClipsToBounds(true);
        // Half of the 40-point side set in refreshUIWithOrderIndex, which makes the label a
        // circle.
        m_orderIndexLabel->setCornerRadius(20);
    }
    return m_orderIndexLabel;
}

std::shared_ptr<Label> QXRemindTableViewCell::contentLabel()
{
    if (!m_contentLabel) {
        m_contentLabel = std::make_shared<Label>();
        m_contentLabel->setBackgroundColor(Color::clearColor());
        m_contentLabel->setFont(Font::systemFontOfSize(13));
        m_contentLabel->setNumberOfLines(0);
    }
    return m_contentLabel;
}

// The frame is fixed when the label is made, from the screen width at that time; later refreshes
// only add or remove it.
std::shared_ptr<Label> QXRemindTableViewCell::unReadMarkLabel()
{
    if (!m_unReadMarkLabel) {
        m_unReadMarkLabel = std::make_shared<Label>(Rect(Screen::mainScreen().size().width - 30, 10, 20, 20));
        m_unReadMarkLabel->setBackgroundColor(Color::redColor());
        m_unReadMarkLabel->setTextColor(Color::whiteColor());
        m_unReadMarkLabel->setText("新");
        m_unReadMarkLabel->setTextAlignment(TextAlignment::Center);
        m_unReadMarkLabel->setFont(Font::systemFontOfSize(11));
        m_unReadMarkLabel->setClipsToBounds(true);
        m_unReadMarkLabel->setCornerRadius(10);
    }
    return m_unReadMarkLabel;
}

void QXRemindTableViewCell::refreshUIWithOrderIndex(long orderIndex, const QXRemindCellDataModel& reminder)
{
    double width = Screen::mainScreen().size().width;
    // The card stops 15 points short of the row, so the cell's green background shows as a gap
    // between cards. At the minimum height of 60 the card is 45 high and the number circle starts
    // at 2.5.
    double c = reminder.height() - 15;
    // Added on the first showing: a cell cannot hand itself to a subview while it is being made.
    if (!customContentView()->superview())
        addSubview(customContentView());
    customContentView()->setFrame(Rect(0, 0, width, c));
    orderIndexLabel()->setFrame(Rect(15, (c - 40) / 2, 40, 40));
    orderIndexLabel()->setText(std::to_string(orderIndex));
    contentLabel()->setFrame(Rect(65, 10, width - 80, c - 20));
    contentLabel()->setText(reminder.content().stringValue());
    contentLabel()->setTextColor(QXColorMaker::gray999999WithAlpha(1.0));
    // Taken off before the status is looked at, otherwise a cell reused from an unread reminder
    // would keep its mark on a read one.
    unReadMarkLabel()->removeFromSuperview();
    if (reminder.status().boolValue())
        return;
    // Added to the cell after the card, so it lies on top of it.
    addSubview(unReadMarkLabel());
    // Narrowed so the text ends where the mark begins: on a 375-point screen the label runs from
    // 65 to 345, and the mark starts at 345.
    contentLabel()->setFrame(Rect(65, 10, width - 95, c - 20));
    contentLabel()->setTextColor(QXColorMaker::gray171717WithAlpha(1.0));
}
