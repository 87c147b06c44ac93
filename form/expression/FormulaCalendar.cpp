#include "form/expression/FormulaCalendar.h"

#include "platform/base/Date.h"

#include <cstdio>
#include <string>

namespace {

// Days from 1970-01-01 to the Gregorian date (proleptic, any year).
int64_t daysFromCivil(int64_t year, int month, int day)
{
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

int64_t floorDivide(int64_t value, int64_t divisor)
{
    int64_t quotient = value / divisor;
    return quotient - ((value % divisor != 0) && ((value < 0) != (divisor < 0)));
}

// A day on which the device's zone skips midnight (a daylight-saving change at 00:00, as in Santiago,
// Havana or Beirut) has no 00:00 to read, so the strict reading of its date fails. It is still a valid
// day: the text is checked in UTC, where every midnight exists, and the date stands for the first
// instant the day has in the device's zone, the one the clock jumps to.
std::optional<qx::Date> dayWithoutMidnight(std::string_view text)
{
    if (!qx::Date::parse(text, "yyyy-MM-dd", "UTC"))
        return std::nullopt;
    int year = 0;
    int month = 0;
    int day = 0;
    if (std::sscanf(std::string(text).c_str(), "%d-%d-%d", &year, &month, &day) != 3)
        return std::nullopt;
    return qx::Date::fromComponents(year, month, day);
}

} // namespace

std::optional<FormulaCalendar> FormulaCalendar::read(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    std::optional<qx::Date> date = qx::Date::parse(text, "yyyy-MM-dd HH:mm:ss");
    if (!date)
        date = qx::Date::parse(text, "yyyy-MM-dd");
    if (!date)
        date = dayWithoutMidnight(text);
    if (!date)
        return std::nullopt;

    qx::Date::Components parts = date->components();
    FormulaCalendar result;
    result.m_moment = date->timeIntervalSince1970();
    result.m_year = parts.year;
    result.m_month = parts.month;
    result.m_day = parts.day;
    result.m_quarter = parts.quarter;
    result.m_hour = parts.hour;
    result.m_minute = parts.minute;
    result.m_second = parts.second;
    result.m_weekOfYear = parts.weekOfYear;
    result.m_weekday = parts.weekday;
    result.m_localWeekday = parts.localWeekday;
    result.m_dayNumber = daysFromCivil(parts.year, parts.month, parts.day);
    return result;
}

int64_t FormulaCalendar::weekNumber() const
{
    return floorDivide(m_dayNumber - (m_localWeekday - 1), 7);
}
