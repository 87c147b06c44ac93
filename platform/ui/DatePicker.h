#pragma once

#include "platform/base/Date.h"
#include "platform/ui/Control.h"

#include <memory>
#include <optional>
#include <vector>

namespace qx {

class PickerView;

enum class DatePickerMode { Time, Date, DateAndTime, CountDownTimer };

// Wheels for a date in the device's time zone: year, month and day ("2026年", "1月", "5日"), hour
// and minute ("09", "05"), or both, or a count-down of hours and minutes. Turning a wheel makes a
// new date, kept within the minimum and maximum (the wheels turn back when it was outside), and
// sends value-changed.
class DatePicker : public Control {
public:
    explicit DatePicker(const Rect& frame = {});
    ~DatePicker() override;

    std::string className() const override { return "DatePicker"; }

    DatePickerMode datePickerMode() const { return m_mode; }
    void setDatePickerMode(DatePickerMode);
    Date date() const { return m_date; }
    void setDate(Date, bool animated = false);
    std::optional<Date> minimumDate() const { return m_minimum; }
    void setMinimumDate(std::optional<Date>);
    std::optional<Date> maximumDate() const { return m_maximum; }
    void setMaximumDate(std::optional<Date>);
    int minuteInterval() const { return m_minuteInterval; }
    void setMinuteInterval(int);
    double countDownDuration() const { return m_countDownDuration; }
    void setCountDownDuration(double);

    std::shared_ptr<PickerView> pickerView() const { return m_picker; }

    enum class Wheel { Year, Month, Day, Hour, Minute };
    const std::vector<Wheel>& wheels() const { return m_wheels; }

    void layoutSubviews() override;

private:
    class Adapter;
    friend class Adapter;

    int firstYear() const;
    int lastYear() const;
    long rowsIn(Wheel) const;
    std::string titleFor(Wheel, long row) const;
    void wheelDidChange();
    void showDate(bool animated);
    Date clamped(Date) const;

    DatePickerMode m_mode { DatePickerMode::DateAndTime };
    Date m_date;
    std::optional<Date> m_minimum;
    std::optional<Date> m_maximum;
    int m_minuteInterval { 1 };
    double m_countDownDuration { 0 };
    std::vector<Wheel> m_wheels;
    std::shared_ptr<PickerView> m_picker;
    std::shared_ptr<Adapter> m_adapter;
};

} // namespace qx
