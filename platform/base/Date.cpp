#include "platform/base/Date.h"

#include "platform/base/TextEncoding.h"
#include "platform/runtime/Clock.h"

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <unicode/ucal.h>
#include <unicode/udat.h>

namespace qx {

namespace {

std::mutex s_settingsMutex;
std::string s_timeZone;
std::string s_locale = "zh_CN";
// Bumped by every change of zone or locale, so each thread's cached calendars and formatters are
// rebuilt with the new settings.
std::atomic<uint64_t> s_settingsGeneration { 1 };

std::string hostTimeZone()
{
    UChar buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = ucal_getHostTimeZone(buffer, 128, &status);
    if (U_FAILURE(status) || length <= 0)
        return "UTC";
    std::string zone = TextEncoding::utf16ToUTF8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(length)));
    return zone == "Etc/Unknown" ? "UTC" : zone;
}

std::u16string toUTF16(std::string_view text)
{
    return TextEncoding::utf8ToUTF16(text);
}

const UChar* uchars(const std::u16string& text)
{
    return reinterpret_cast<const UChar*>(text.c_str());
}

struct Settings {
    std::string timeZone;
    std::string locale;
};

Settings currentSettings()
{
    std::lock_guard lock(s_settingsMutex);
    return { s_timeZone.empty() ? hostTimeZone() : s_timeZone, s_locale };
}

// The locale with the Gregorian calendar forced, as every date of the app is Gregorian.
std::string gregorianLocale(const std::string& locale)
{
    return locale.find('@') == std::string::npos ? locale + "@calendar=gregorian" : locale;
}

// The phone platform begins the Chinese week on Sunday and counts the week holding January 1 as
// week 1, which the app's week numbers and weekday names rely on; newer locale data begins it on
// Monday, so the Chinese locales are set explicitly.
void applyWeekRules(UCalendar* calendar, const std::string& locale)
{
    if (locale.rfind("zh", 0) == 0) {
        ucal_setAttribute(calendar, UCAL_FIRST_DAY_OF_WEEK, UCAL_SUNDAY);
        ucal_setAttribute(calendar, UCAL_MINIMAL_DAYS_IN_FIRST_WEEK, 1);
    }
}

// Each thread keeps its calendar and its formatters: opening them is far dearer than using them,
// and neither is safe to share between threads.
class CalendarCache {
public:
    ~CalendarCache() { clear(); }

    static CalendarCache& forThread()
    {
        thread_local CalendarCache cache;
        cache.refresh();
        return cache;
    }

    UCalendar* calendar() { return m_calendar; }
    const Settings& settings() const { return m_settings; }

    UDateFormat* formatter(std::string_view pattern, std::string_view timeZone)
    {
        std::string zone = timeZone.empty() ? m_settings.timeZone : std::string(timeZone);
        std::string key = zone + '\n' + std::string(pattern);
        if (auto found = m_formatters.find(key); found != m_formatters.end())
            return found->second;
        if (m_formatters.size() >= 64)
            clearFormatters();
        std::u16string zone16 = toUTF16(zone);
        std::u16string pattern16 = toUTF16(pattern);
        std::string locale = gregorianLocale(m_settings.locale);
        UErrorCode status = U_ZERO_ERROR;
        UDateFormat* formatter = udat_open(UDAT_PATTERN, UDAT_PATTERN, locale.c_str(), uchars(zone16),
            static_cast<int32_t>(zone16.size()), uchars(pattern16), static_cast<int32_t>(pattern16.size()), &status);
        if (U_FAILURE(status)) {
            if (formatter)
                udat_close(formatter);
            return nullptr;
        }
        udat_setLenient(formatter, false);
        // The formatter owns its calendar; its week rules decide what "w" and "e" print.
        applyWeekRules(const_cast<UCalendar*>(udat_getCalendar(formatter)), m_settings.locale);
        m_formatters.emplace(std::move(key), formatter);
        return formatter;
    }

private:
    void refresh()
    {
        uint64_t generation = s_settingsGeneration.load();
        if (generation == m_generation && m_calendar)
            return;
        clear();
        m_generation = generation;
        m_settings = currentSettings();
        std::u16string zone16 = toUTF16(m_settings.timeZone);
        UErrorCode status = U_ZERO_ERROR;
        m_calendar = ucal_open(uchars(zone16), static_cast<int32_t>(zone16.size()), m_settings.locale.c_str(), UCAL_GREGORIAN, &status);
        if (U_FAILURE(status)) {
            if (m_calendar)
                ucal_close(m_calendar);
            status = U_ZERO_ERROR;
            m_calendar = ucal_open(u"UTC", 3, "zh_CN", UCAL_GREGORIAN, &status);
        }
        applyWeekRules(m_calendar, m_settings.locale);
    }

    void clearFormatters()
    {
        for (auto& entry : m_formatters)
            udat_close(entry.second);
        m_formatters.clear();
    }

    void clear()
    {
        clearFormatters();
        if (m_calendar)
            ucal_close(m_calendar);
        m_calendar = nullptr;
    }

    uint64_t m_generation { 0 };
    Settings m_settings;
    UCalendar* m_calendar { nullptr };
    std::map<std::string, UDateFormat*> m_formatters;
};

UCalendar* calendarAt(double seconds)
{
    UCalendar* calendar = CalendarCache::forThread().calendar();
    UErrorCode status = U_ZERO_ERROR;
    ucal_setMillis(calendar, seconds * 1000.0, &status);
    return calendar;
}

double secondsOf(UCalendar* calendar)
{
    UErrorCode status = U_ZERO_ERROR;
    return ucal_getMillis(calendar, &status) / 1000.0;
}

int field(UCalendar* calendar, UCalendarDateFields which)
{
    UErrorCode status = U_ZERO_ERROR;
    return ucal_get(calendar, which, &status);
}

Date adding(double seconds, UCalendarDateFields which, int amount)
{
    UCalendar* calendar = calendarAt(seconds);
    UErrorCode status = U_ZERO_ERROR;
    ucal_add(calendar, which, amount, &status);
    return U_SUCCESS(status) ? Date(secondsOf(calendar)) : Date(seconds);
}

} // namespace

Date Date::now()
{
    return Date(Clock::current().now());
}

Date Date::addingDays(int days) const
{
    return adding(m_seconds, UCAL_DATE, days);
}

Date Date::addingMonths(int months) const
{
    return adding(m_seconds, UCAL_MONTH, months);
}

Date Date::addingYears(int years) const
{
    return adding(m_seconds, UCAL_YEAR, years);
}

Date Date::startOfDay() const
{
    Components parts = components();
    return fromComponents(parts.year, parts.month, parts.day);
}

Date::Components Date::components() const
{
    UCalendar* calendar = calendarAt(m_seconds);
    Components result;
    result.year = field(calendar, UCAL_EXTENDED_YEAR);
    result.month = field(calendar, UCAL_MONTH) + 1;
    result.day = field(calendar, UCAL_DATE);
    result.hour = field(calendar, UCAL_HOUR_OF_DAY);
    result.minute = field(calendar, UCAL_MINUTE);
    result.second = field(calendar, UCAL_SECOND);
    result.millisecond = field(calendar, UCAL_MILLISECOND);
    result.weekday = field(calendar, UCAL_DAY_OF_WEEK);
    result.localWeekday = field(calendar, UCAL_DOW_LOCAL);
    result.dayOfYear = field(calendar, UCAL_DAY_OF_YEAR);
    result.weekOfYear = field(calendar, UCAL_WEEK_OF_YEAR);
    result.quarter = (result.month - 1) / 3 + 1;
    return result;
}

Date Date::fromComponents(int year, int month, int day, int hour, int minute, double second)
{
    UCalendar* calendar = CalendarCache::forThread().calendar();
    UErrorCode status = U_ZERO_ERROR;
    ucal_clear(calendar);
    ucal_setAttribute(calendar, UCAL_LENIENT, 1);
    ucal_set(calendar, UCAL_EXTENDED_YEAR, year);
    ucal_set(calendar, UCAL_MONTH, month - 1);
    ucal_set(calendar, UCAL_DATE, day);
    ucal_set(calendar, UCAL_HOUR_OF_DAY, hour);
    ucal_set(calendar, UCAL_MINUTE, minute);
    double wholeSeconds = std::floor(second);
    ucal_set(calendar, UCAL_SECOND, static_cast<int32_t>(wholeSeconds));
    double millis = ucal_getMillis(calendar, &status);
    return Date(millis / 1000.0 + (second - wholeSeconds));
}

std::string Date::format(std::string_view pattern, std::string_view timeZone) const
{
    UDateFormat* formatter = CalendarCache::forThread().formatter(pattern, timeZone);
    if (!formatter)
        return {};
    UChar buffer[256];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = udat_format(formatter, m_seconds * 1000.0, buffer, 256, nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        std::u16string large(static_cast<size_t>(length), u'\0');
        status = U_ZERO_ERROR;
        length = udat_format(formatter, m_seconds * 1000.0, reinterpret_cast<UChar*>(large.data()), length, nullptr, &status);
        return U_FAILURE(status) ? std::string() : TextEncoding::utf16ToUTF8(large);
    }
    if (U_FAILURE(status))
        return {};
    return TextEncoding::utf16ToUTF8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(length)));
}

std::optional<Date> Date::parse(std::string_view text, std::string_view pattern, std::string_view timeZone)
{
    UDateFormat* formatter = CalendarCache::forThread().formatter(pattern, timeZone);
    if (!formatter || text.empty())
        return std::nullopt;
    std::u16string text16 = toUTF16(text);
    int32_t position = 0;
    UErrorCode status = U_ZERO_ERROR;
    UDate millis = udat_parse(formatter, uchars(text16), static_cast<int32_t>(text16.size()), &position, &status);
    if (U_FAILURE(status) || position != static_cast<int32_t>(text16.size()))
        return std::nullopt;
    return Date(millis / 1000.0);
}

std::string Date::deviceTimeZone()
{
    return currentSettings().timeZone;
}

void Date::setDeviceTimeZone(std::string identifier)
{
    std::lock_guard lock(s_settingsMutex);
    s_timeZone = std::move(identifier);
    ++s_settingsGeneration;
}

std::string Date::deviceLocale()
{
    std::lock_guard lock(s_settingsMutex);
    return s_locale;
}

void Date::setDeviceLocale(std::string identifier)
{
    std::lock_guard lock(s_settingsMutex);
    s_locale = identifier.empty() ? std::string("zh_CN") : std::move(identifier);
    ++s_settingsGeneration;
}

int Date::firstWeekday()
{
    return ucal_getAttribute(CalendarCache::forThread().calendar(), UCAL_FIRST_DAY_OF_WEEK);
}

} // namespace qx
