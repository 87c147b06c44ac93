/*
 * Shows a date on a wheel picker and turns wheel positions back into a date. The adapter answers
 * the picker view's questions from m_wheels, the list of wheels the mode calls for. showDate
 * carries m_date, or the count-down, to the wheels; wheelDidChange reads every wheel back, clamps
 * the result and sends the event. Both directions, rowsIn and titleFor share one mapping between
 * rows and values, so a change to one has to be made in all four.
 */
#include "platform/ui/DatePicker.h"

#include "platform/ui/PickerView.h"
#include "platform/ui/PickerViewDataSource.h"
#include "platform/ui/PickerViewDelegate.h"

#include "platform/gfx/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qx {

// Holds a plain reference to the picker that owns it through m_adapter, and keeps no state of its
// own, so its answers follow the current mode, limits and interval.
class DatePicker::Adapter : public PickerViewDataSource, public PickerViewDelegate {
public:
    explicit Adapter(DatePicker& picker)
        : m_picker(picker)
    {
    }
    long numberOfComponentsInPickerView(PickerView&) override { return static_cast<long>(m_picker.m_wheels.size()); }
    long pickerViewNumberOfRowsInComponent(PickerView&, long component) override
    {
        return m_picker.rowsIn(m_picker.m_wheels[static_cast<size_t>(component)]);
    }
    std::string pickerViewTitleForRow(PickerView&, long row, long component) override
    {
        return m_picker.titleFor(m_picker.m_wheels[static_cast<size_t>(component)], row);
    }
    void pickerViewDidSelectRow(PickerView&, long, long) override { m_picker.wheelDidChange(); }
    // The year wheel is as wide as a year's title in the selected row's font, so that five wheels
    // side by side still show whole years; the other wheels share the rest.
    std::optional<double> pickerViewWidthForComponent(PickerView&, long component) override
    {
        // A component is a position in m_wheels, not a Wheel value: in Time mode component 0 is
        // the hour.
        if (m_picker.m_wheels[static_cast<size_t>(component)] != Wheel::Year)
            return std::nullopt;
        // Row 0 stands for all the years, which works while they have equally many digits. The
        // width is rounded up so that a fraction of a point cannot cut the title.
        return std::ceil(TextLayout::measure(m_picker.titleFor(Wheel::Year, 0), Font::systemFontOfSize(PickerView::selectedRowFontSize)).width) + 8;
    }

private:
    DatePicker& m_picker;
};

namespace {

int daysInMonth(int year, int month)
{
    // Day 0 of the next month is carried back to the last day of this one: for February 2024 it
    // asks for March 0 and gets 29. December asks for month 13 and relies on the same carrying.
    return Date::fromComponents(year, month + 1, 0).components().day;
}

} // namespace

DatePicker::DatePicker(const Rect& frame)
    : Control(Rect(frame.origin, { frame.width() > 0 ? frame.width() : 320, frame.height() > 0 ? frame.height() : PickerView::defaultHeight }))
    , m_date(Date::now())
{
    // The adapter and the picker view have to exist before setDatePickerMode, which connects them
    // and selects rows.
    m_adapter = std::make_shared<Adapter>(*this);
    m_picker = std::make_shared<PickerView>(bounds());
    m_picker->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    setDatePickerMode(DatePickerMode::DateAndTime);
}

DatePicker::~DatePicker() = default;

void DatePicker::layoutSubviews()
{
    // The first layout adds the picker view; later ones find it in place and only resize it.
    if (m_picker->superview().get() != this)
        addSubview(m_picker);
    m_picker->setFrame(bounds());
}

void DatePicker::setDatePickerMode(DatePickerMode mode)
{
    m_mode = mode;
    switch (mode) {
    case DatePickerMode::Date:
        m_wheels = { Wheel::Year, Wheel::Month, Wheel::Day };
        break;
    case DatePickerMode::Time:
    case DatePickerMode::CountDownTimer:
        m_wheels = { Wheel::Hour, Wheel::Minute };
        break;
    case DatePickerMode::DateAndTime:
        m_wheels = { Wheel::Year, Wheel::Month, Wheel::Day, Wheel::Hour, Wheel::Minute };
        break;
    }
    // m_wheels is filled by now, since the picker view learns its components from it through the
    // adapter.
    m_picker->setDataSource(m_adapter);
    m_picker->setDelegate(m_adapter);
    showDate(false);
    setNeedsLayout();
}

int DatePicker::firstYear() const
{
    // This is the year of row 0, so changing the minimum changes what every row of the year wheel
    // means.
    return m_minimum ? m_minimum->components().year : 1900;
}

int DatePicker::lastYear() const
{
    return m_maximum ? m_maximum->components().year : 2100;
}

long DatePicker::rowsIn(Wheel wheel) const
{
    switch (wheel) {
    case Wheel::Year:
        // Limits in the wrong order still leave one row: 2030 to 2020 would give -9.
        return std::max(1, lastYear() - firstYear() + 1);
    case Wheel::Month:
        return 12;
    case Wheel::Day: {
        // The count follows the month in m_date, not the month wheel, so m_date has to be set
        // before the wheels reload.
        auto c = m_date.components();
        return daysInMonth(c.year, c.month);
    }
    case Wheel::Hour:
        return 24;
    case Wheel::Minute:
        // An interval of 15 gives 59 / 15 + 1 = 4 rows (0, 15, 30, 45), and an interval of 1 gives
        // 60.
        return (59 / m_minuteInterval) + 1;
    }
    return 0;
}

std::string DatePicker::titleFor(Wheel wheel, long row) const
{
    char buffer[32];
    switch (wheel) {
    case Wheel::Year:
        std::snprintf(buffer, sizeof buffer, "%ld年", firstYear() + row);
        break;
    case Wheel::Month:
        std::snprintf(buffer, sizeof buffer, "%ld月", row + 1);
        break;
    case Wheel::Day:
        std::snprintf(buffer, sizeof buffer, "%ld日", row + 1);
        break;
    case Wheel::Hour:
        std::snprintf(buffer, sizeof buffer, "%02ld", row);
        break;
    case Wheel::Minute:
        std::snprintf(buffer, sizeof buffer, "%02ld", row * m_minuteInterval);
        break;
    }
    return buffer;
}

Date DatePicker::clamped(Date date) const
{
    // Both limits are inclusive: a date equal to one is kept.
    if (m_minimum && date < *m_minimum)
        return *m_minimum;
    if (m_maximum && date > *m_maximum)
        return *m_maximum;
    return date;
}

void DatePicker::setDate(Date date, bool animated)
{
    m_date = clamped(date);
    showDate(animated);
}

void DatePicker::setMinimumDate(std::optional<Date> date)
{
    m_minimum = date;
    // The year rows shift with the minimum, so setDate then clamps the date again and selects its
    // new rows.
    m_picker->reloadAllComponents();
    setDate(m_date);
}

void DatePicker::setMaximumDate(std::optional<Date> date)
{
    m_maximum = date;
    m_picker->reloadAllComponents();
    setDate(m_date);
}

void DatePicker::setMinuteInterval(int interval)
{
    // Only divisors of 60 are taken, so that the steps are even across the hour: 15 is accepted,
    // while 7 is ignored and the old interval stays.
    if (interval < 1 || interval > 30 || 60 % interval)
        return;
    m_minuteInterval = interval;
    m_picker->reloadAllComponents();
    showDate(false);
}

void DatePicker::setCountDownDuration(double seconds)
{
    // The upper limit is 23 hours 59 minutes, the most the two wheels can show.
    m_countDownDuration = std::clamp(seconds, 0.0, 23 * 3600.0 + 59 * 60);
    showDate(false);
}

void DatePicker::showDate(bool animated)
{
    auto c = m_date.components();
    if (m_mode == DatePickerMode::CountDownTimer) {
        // Whole minutes are split over the wheels and odd seconds are not shown: 5400 seconds is
        // 90 minutes, so hour 1 and minute 30.
        int minutes = static_cast<int>(m_countDownDuration / 60);
        c.hour = minutes / 60;
        c.minute = minutes % 60;
    }
    // Reloading comes before selecting, because the new date may have a month of another length
    // and its row may not exist yet.
    m_picker->reloadAllComponents();
    for (size_t i = 0; i < m_wheels.size(); ++i) {
        long row = 0;
        switch (m_wheels[i]) {
        case Wheel::Year:
            row = c.year - firstYear();
            break;
        case Wheel::Month:
            row = c.month - 1;
            break;
        case Wheel::Day:
            row = c.day - 1;
            break;
        case Wheel::Hour:
            row = c.hour;
            break;
        case Wheel::Minute:
            // Rounds down to a row: minute 37 with an interval of 15 selects row 2, shown as 30.
            // m_date keeps the 37 until a wheel is turned.
            row = c.minute / m_minuteInterval;
            break;
        }
        m_picker->selectRow(row, static_cast<long>(i), animated);
    }
}

void DatePicker::wheelDidChange()
{
    // Starting from the stored date keeps the parts that have no wheel: Date mode preserves the
    // time of day, Time mode the year, month and day.
    auto c = m_date.components();
    int year = c.year, month = c.month, day = c.day, hour = c.hour, minute = c.minute;
    for (size_t i = 0; i < m_wheels.size(); ++i) {
        long row = m_picker->selectedRowInComponent(static_cast<long>(i));
        switch (m_wheels[i]) {
        case Wheel::Year:
            year = firstYear() + static_cast<int>(row);
            break;
        case Wheel::Month:
            month = static_cast<int>(row) + 1;
            break;
        case Wheel::Day:
            day = static_cast<int>(row) + 1;
            break;
        case Wheel::Hour:
            hour = static_cast<int>(row);
            break;
        case Wheel::Minute:
            minute = static_cast<int>(row) * m_minuteInterval;
            break;
        }
    }
    if (m_mode == DatePickerMode::CountDownTimer) {
        m_countDownDuration = hour * 3600.0 + minute * 60.0;
    } else {
        // A day the new month lacks becomes its last day.
        day = std::min(day, daysInMonth(year, month));
        Date chosen = Date::fromComponents(year, month, day, hour, minute, c.second);
        Date kept = clamped(chosen);
        // Stored before showDate, which takes both the rows and the length of the day wheel from
        // m_date.
        m_date = kept;
        // The day wheel follows the month's length, and wheels past a limit turn back.
        showDate(kept != chosen);
    }
    // Sent last, so that a handler reads the new value. Setting the date from code does not come
    // through here and sends nothing.
    sendActionsForControlEvents(ControlEventValueChanged);
}

} // namespace qx
