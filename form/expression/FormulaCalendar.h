#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// A date as the date functions and date comparisons of formulas read it: written
// "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd" in the device's time zone, and taken apart in a Gregorian
// calendar whose weeks begin on Sunday and whose first week holds January 1, as the Chinese locale
// has it.
class FormulaCalendar {
public:
    // The date the whole text writes, with the long pattern first; nothing when neither fits.
    static std::optional<FormulaCalendar> read(std::string_view text);

    // Seconds since 1970-01-01 00:00:00 UTC.
    double moment() const { return m_moment; }

    int year() const { return m_year; }
    int month() const { return m_month; }
    int day() const { return m_day; }
    int quarter() const { return (m_month - 1) / 3 + 1; }
    int hour() const { return m_hour; }
    int minute() const { return m_minute; }
    int second() const { return m_second; }
    int weekOfYear() const { return m_weekOfYear; }
    // The day's place in its calendar week: 1 for the first weekday (Sunday).
    int weekdayPosition() const { return m_weekdayPosition; }
    // Days since a fixed origin in local time, so two dates differ by the midnights between them.
    int64_t dayNumber() const { return m_dayNumber; }
    // Weeks since a fixed origin, counted from the first weekday.
    int64_t weekNumber() const { return (m_dayNumber - (m_weekdayPosition - 1)) / 7; }

private:
    double m_moment { 0 };
    int m_year { 0 };
    int m_month { 0 };
    int m_day { 0 };
    int m_hour { 0 };
    int m_minute { 0 };
    int m_second { 0 };
    int m_weekOfYear { 0 };
    int m_weekdayPosition { 0 };
    int64_t m_dayNumber { 0 };
};
