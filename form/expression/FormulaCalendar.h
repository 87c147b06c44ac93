#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// A date as the date functions and date comparisons of formulas read it: written
// "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd" in the device's time zone, and taken apart in the device's
// Gregorian calendar.
class FormulaCalendar {
public:
    // The date the whole text writes, with the long pattern first; nothing when neither fits.
    static std::optional<FormulaCalendar> read(std::string_view text);

    // Seconds since 1970-01-01 00:00:00 UTC.
    double moment() const { return m_moment; }

    int year() const { return m_year; }
    int month() const { return m_month; }
    int day() const { return m_day; }
    int quarter() const { return m_quarter; }
    int hour() const { return m_hour; }
    int minute() const { return m_minute; }
    int second() const { return m_second; }
    // Weeks begin on the calendar's first weekday; week 1 holds January 1.
    int weekOfYear() const { return m_weekOfYear; }
    // 1 for Sunday to 7 for Saturday.
    int weekday() const { return m_weekday; }
    // Days since 1970-01-01 by the calendar date, so two dates differ by the midnights between them.
    int64_t dayNumber() const { return m_dayNumber; }
    // Weeks since a fixed origin, each counted from the calendar's first weekday, so two dates
    // differ by the week starts between them.
    int64_t weekNumber() const;

private:
    double m_moment { 0 };
    int m_year { 0 };
    int m_month { 0 };
    int m_day { 0 };
    int m_quarter { 0 };
    int m_hour { 0 };
    int m_minute { 0 };
    int m_second { 0 };
    int m_weekOfYear { 0 };
    int m_weekday { 0 };
    int m_localWeekday { 0 };
    int64_t m_dayNumber { 0 };
};
