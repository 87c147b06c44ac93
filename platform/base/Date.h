#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace qx {

// A point in time as seconds since 1970-01-01 00:00:00 UTC.
//
// Calendar work (formatting, parsing, components and calendar arithmetic) happens in the Gregorian
// calendar of the device: its time zone (the TZ variable or the system's, settable for tests) and
// its locale (zh_CN unless set), which decides the first weekday and the names of months and days.
class Date {
public:
    constexpr Date() = default;
    constexpr explicit Date(double secondsSince1970)
        : m_seconds(secondsSince1970)
    {
    }

    // The current Clock's time, so dates follow a test's virtual clock.
    static Date now();

    double timeIntervalSince1970() const { return m_seconds; }
    double timeIntervalSince(Date other) const { return m_seconds - other.m_seconds; }
    auto operator<=>(const Date&) const = default;

    Date addingSeconds(double seconds) const { return Date(m_seconds + seconds); }
    // Calendar arithmetic in the device zone: the clock time stays across daylight-saving changes,
    // and a day that the target month lacks becomes its last day (January 31 plus one month is
    // February 28 or 29).
    Date addingDays(int days) const;
    Date addingMonths(int months) const;
    Date addingYears(int years) const;
    // Midnight at the start of the date's day.
    Date startOfDay() const;

    struct Components {
        int year { 0 };
        int month { 0 }; // 1 to 12
        int day { 0 };
        int hour { 0 };
        int minute { 0 };
        int second { 0 };
        int millisecond { 0 };
        int weekday { 0 }; // 1 is Sunday, 7 is Saturday, whatever the locale
        int localWeekday { 0 }; // 1 is the locale's first weekday
        int dayOfYear { 0 };
        int weekOfYear { 0 }; // weeks begin on the locale's first weekday; week 1 holds January 1
        int quarter { 0 }; // 1 to 4
    };
    Components components() const;
    // The date at those calendar fields in the device zone. Fields out of range roll over as
    // calendar arithmetic does (month 13 is January of the next year).
    static Date fromComponents(int year, int month, int day, int hour = 0, int minute = 0, double second = 0);

    // Formats with an ICU pattern such as "yyyy-MM-dd HH:mm:ss". An empty time zone means the device's.
    std::string format(std::string_view pattern, std::string_view timeZone = {}) const;
    // Reads the whole text with the pattern, strictly: fields out of range or text left over fail.
    static std::optional<Date> parse(std::string_view text, std::string_view pattern, std::string_view timeZone = {});

    // The device's time zone identifier, such as "Asia/Shanghai". Setting the empty text goes back
    // to TZ or the system's zone.
    static std::string deviceTimeZone();
    static void setDeviceTimeZone(std::string identifier);
    static std::string deviceLocale();
    static void setDeviceLocale(std::string identifier);
    // 1 for Sunday, 2 for Monday, as the device locale has it.
    static int firstWeekday();

private:
    double m_seconds { 0 };
};

} // namespace qx
