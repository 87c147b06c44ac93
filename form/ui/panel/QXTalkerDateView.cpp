/*
 * Shows a date wheel in the input panel and hands back the chosen day as text. The wheel is made
 * once with the mode and set up again on every fill, while the panel supplies the start date, does
 * the sliding and receives the result.
 */
#include "form/ui/panel/QXTalkerDateView.h"

#include "form/ui/panel/QXTalkerView.h"
#include "foundation/QXColorMaker.h"
#include "platform/ui/DatePicker.h"

using namespace qx;

std::shared_ptr<QXTalkerDateView> QXTalkerDateView::create(QXTalkerView& panel)
{
    return std::make_shared<QXTalkerDateView>(panel);
}

QXTalkerDateView::QXTalkerDateView(QXTalkerView& panel)
    : QXTalkerModeView(panel)
    , m_datePicker(std::make_shared<DatePicker>(Rect(0, QXTalkerView::toolBarHeight, screenWidth(), QXTalkerView::chooserHeight)))
{
    m_datePicker->setBackgroundColor(Color::whiteColor());
    m_datePicker->setBorderWidth(0.5);
    m_datePicker->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
    m_datePicker->setDatePickerMode(DatePickerMode::Date);
}

std::vector<std::shared_ptr<View>> QXTalkerDateView::parts() const
{
    return { m_datePicker };
}

void QXTalkerDateView::fill(View& content)
{
    m_datePicker->setFrame(Rect(0, QXTalkerView::toolBarHeight, screenWidth(), QXTalkerView::chooserHeight));
    m_datePicker->setDatePickerMode(DatePickerMode::Date);
    // Set on every fill, so a day turned to earlier but not committed does not linger.
    m_datePicker->setDate(m_panel.datePickerStartDate().value_or(Date::now().startOfDay()));
    content.addSubview(m_datePicker);
}

void QXTalkerDateView::rest()
{
    // Top plus height equals the screen height, so the panel rests on the bottom edge.
    m_panel.slidePanel(screenHeight() - QXTalkerView::restingHeight, QXTalkerView::restingHeight, nullptr, true);
}

void QXTalkerDateView::commit()
{
    // Month and day are padded: 5 March 2024 becomes "2024-03-05".
    m_panel.handDateText(m_datePicker->date().format("yyyy-MM-dd"));
}
