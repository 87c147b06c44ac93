/*
 * Checks the formatting, strict parsing, calendar fields and calendar arithmetic of Date. The
 * device time zone, the device locale and the current clock are settings shared by the whole
 * process, so the fixture sets zone and locale before each test and resets all three after it; a
 * test may change them midway without cleaning up. Expected instants are mostly offsets in seconds
 * from newYear2026, and texts are read and written in the device zone unless a call names another.
 */
#include "platform/base/Date.h"

#include "platform/runtime/Clock.h"

#include <gtest/gtest.h>

using qx::Date;

namespace {

// Runs each test in Shanghai with the Chinese locale, and restores the defaults afterwards.
class DateTest : public testing::Test {
protected:
    void SetUp() override
    {
        Date::setDeviceTimeZone("Asia/Shanghai");
        Date::setDeviceLocale("zh_CN");
    }
    void TearDown() override
    {
        Date::setDeviceTimeZone("");
        Date::setDeviceLocale("zh_CN");
        qx::Clock::reset();
    }
};

// 2026-01-01 00:00:00 in Shanghai (UTC+8).
constexpr double newYear2026 = 1767225600.0 - 8 * 3600;

} // namespace

TEST_F(DateTest, NowFollowsTheCurrentClock)
{
    // The half second shows that now() keeps fractions of the clock's time.
    qx::Clock::setCurrent(std::make_shared<qx::VirtualClock>(1000.5));
    EXPECT_EQ(Date::now().timeIntervalSince1970(), 1000.5);
}

TEST_F(DateTest, FormatsInTheDeviceZoneAndLocale)
{
    // The instant is 13:05:09.25 in Shanghai. UTC is eight hours behind, which gives 05:05:09, and
    // the quarter second shows as 250 under SSS.
    Date date(newYear2026 + 13 * 3600 + 5 * 60 + 9.25);
    EXPECT_EQ(date.format("yyyy-MM-dd HH:mm:ss"), "2026-01-01 13:05:09");
    EXPECT_EQ(date.format("yyyy/MM/dd HH:mm:ss"), "2026/01/01 13:05:09");
    EXPECT_EQ(date.format("yyyy-MM-dd HH:mm:ss", "UTC"), "2026-01-01 05:05:09");
    EXPECT_EQ(date.format("EEEE"), "星期四");
    EXPECT_EQ(date.format("SSS"), "250");

    // The date stays the same instant and only its text changes: New York is 13 hours behind
    // Shanghai in January, so 13:05 becomes 00:05 of the same day.
    Date::setDeviceTimeZone("America/New_York");
    EXPECT_EQ(date.format("yyyy-MM-dd HH:mm"), "2026-01-01 00:05");
    Date::setDeviceLocale("en_US");
    EXPECT_EQ(date.format("EEEE"), "Thursday");
}

TEST_F(DateTest, ParsesStrictly)
{
    // The whole text must fit the pattern and name a real day and time. Nothing is carried over,
    // so February 30 gives no date instead of one in March.
    struct Case {
        const char* text;
        const char* pattern;
        std::optional<double> seconds;
    } cases[] = {
        { "2026-01-01 00:00:00", "yyyy-MM-dd HH:mm:ss", newYear2026 },
        { "2026-01-02", "yyyy-MM-dd", newYear2026 + 86400 },
        { "01-02-2026 00:00:01", "MM-dd-yyyy HH:mm:ss", newYear2026 + 86401 },
        { "2026-02-30", "yyyy-MM-dd", std::nullopt }, // no such day
        { "2026-13-01", "yyyy-MM-dd", std::nullopt },
        { "2026-01-01 25:00:00", "yyyy-MM-dd HH:mm:ss", std::nullopt },
        { "2026-01-01 10:00:00", "yyyy-MM-dd", std::nullopt }, // text left over
        { "2026-01-01", "yyyy-MM-dd HH:mm:ss", std::nullopt },
        { "2026-01-05 10:00:00", "MM-dd-yyyy HH:mm:ss", std::nullopt },
        { "", "yyyy-MM-dd", std::nullopt },
        { "abc", "yyyy-MM-dd", std::nullopt },
        { "2026-01-01", "'unclosed", std::nullopt },
    };
    for (const Case& test : cases) {
        std::optional<Date> date = Date::parse(test.text, test.pattern);
        // A mismatch has to end the test here, since the comparison below would otherwise
        // dereference an empty test.seconds.
        ASSERT_EQ(date.has_value(), test.seconds.has_value()) << test.text << " with " << test.pattern;
        if (date) {
            EXPECT_EQ(date->timeIntervalSince1970(), *test.seconds) << test.text;
        }
    }
    // Read in UTC, the text names an instant eight hours later than newYear2026.
    EXPECT_EQ(Date::parse("2026-01-01", "yyyy-MM-dd", "UTC")->timeIntervalSince1970(), 1767225600.0);
}

TEST_F(DateTest, CalendarComponents)
{
    // Week 1 runs from December 28 to January 3, so Saturday the 3rd is still in it and Sunday the
    // 4th opens week 2. April 1 is day 31 + 28 + 31 + 1 = 91, which is 87 days or twelve full
    // weeks after January 4, hence week 14.
    struct Case {
        const char* text;
        int weekday;
        int localWeekday;
        int dayOfYear;
        int weekOfYear;
        int quarter;
    } cases[] = {
        // 2026-01-01 is a Thursday; weeks begin on Sunday and week 1 holds January 1.
        { "2026-01-01 08:30:15", 5, 5, 1, 1, 1 },
        { "2026-01-04 00:00:00", 1, 1, 4, 2, 1 },
        { "2026-01-03 23:59:59", 7, 7, 3, 1, 1 },
        { "2026-04-01 00:00:00", 4, 4, 91, 14, 2 },
        { "2026-12-31 12:00:00", 5, 5, 365, 1, 4 }, // the week that holds next January 1
    };
    EXPECT_EQ(Date::firstWeekday(), 1);
    EXPECT_EQ(Date::parse("2026-01-04", "yyyy-MM-dd")->format("w"), "2");
    for (const Case& test : cases) {
        Date::Components parts = Date::parse(test.text, "yyyy-MM-dd HH:mm:ss")->components();
        EXPECT_EQ(parts.weekday, test.weekday) << test.text;
        EXPECT_EQ(parts.localWeekday, test.localWeekday) << test.text;
        EXPECT_EQ(parts.dayOfYear, test.dayOfYear) << test.text;
        EXPECT_EQ(parts.weekOfYear, test.weekOfYear) << test.text;
        EXPECT_EQ(parts.quarter, test.quarter) << test.text;
    }
    Date::Components parts = Date(newYear2026 + 8 * 3600 + 30 * 60 + 15.5).components();
    EXPECT_EQ(parts.year, 2026);
    EXPECT_EQ(parts.month, 1);
    EXPECT_EQ(parts.day, 1);
    EXPECT_EQ(parts.hour, 8);
    EXPECT_EQ(parts.minute, 30);
    EXPECT_EQ(parts.second, 15);
    EXPECT_EQ(parts.millisecond, 500);

    // A locale whose weeks begin on Monday counts local weekdays from Monday.
    Date::setDeviceLocale("de_DE");
    // Days are numbered from Sunday as 1, so 2 is Monday.
    EXPECT_EQ(Date::firstWeekday(), 2);
    parts = Date::parse("2026-01-04 00:00:00", "yyyy-MM-dd HH:mm:ss")->components();
    // January 4 is a Sunday: weekday stays 1 in any locale, while localWeekday makes it the
    // seventh day of a week that begins on Monday.
    EXPECT_EQ(parts.weekday, 1);
    EXPECT_EQ(parts.localWeekday, 7);
}

TEST_F(DateTest, CalendarArithmetic)
{
    // Both helpers use the device zone at the time of the call, so after the switch below they
    // work in New York time. The text must parse, because the result is dereferenced unchecked.
    auto at = [](const char* text) { return *Date::parse(text, "yyyy-MM-dd HH:mm:ss"); };
    auto text = [](Date date) { return date.format("yyyy-MM-dd HH:mm:ss"); };

    // A day the target month lacks becomes that month's last day: January 31 plus one month is
    // February 28, or 29 in the leap year 2028.
    EXPECT_EQ(text(at("2026-01-31 10:00:00").addingMonths(1)), "2026-02-28 10:00:00");
    EXPECT_EQ(text(at("2028-01-31 10:00:00").addingMonths(1)), "2028-02-29 10:00:00");
    EXPECT_EQ(text(at("2026-03-31 10:00:00").addingMonths(-1)), "2026-02-28 10:00:00");
    EXPECT_EQ(text(at("2026-12-31 23:59:59").addingDays(1)), "2027-01-01 23:59:59");
    EXPECT_EQ(text(at("2028-02-29 00:00:00").addingYears(1)), "2029-02-28 00:00:00");
    EXPECT_EQ(text(at("2026-01-01 00:00:00").addingSeconds(-1)), "2025-12-31 23:59:59");
    EXPECT_EQ(text(at("2026-05-06 17:45:12").startOfDay()), "2026-05-06 00:00:00");
    // Unlike parsing, building from components carries over: month 13 of 2026 is January 2027.
    EXPECT_EQ(text(Date::fromComponents(2026, 13, 1, 8)), "2027-01-01 08:00:00");
    EXPECT_EQ(Date::fromComponents(2026, 1, 1, 0, 0, 0.25).timeIntervalSince1970(), newYear2026 + 0.25);

    // Across a daylight-saving change a calendar day keeps the clock time and is 23 hours long.
    Date::setDeviceTimeZone("America/New_York");
    // New York's clocks skip an hour early on March 8, so adding 24 hours in seconds would give
    // 13:00 instead of noon.
    Date before = at("2026-03-07 12:00:00");
    Date after = before.addingDays(1);
    EXPECT_EQ(text(after), "2026-03-08 12:00:00");
    EXPECT_EQ(after.timeIntervalSince(before), 23 * 3600.0);
}
