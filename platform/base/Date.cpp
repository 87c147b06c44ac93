#include "platform/base/Date.h"

#include "platform/base/UnicodeServices.h"
#include "platform/runtime/Clock.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace qx {

namespace {

std::mutex s_settingsMutex;
std::string s_timeZone;
std::string s_locale = "zh_CN";
// Bumped by every change of zone or locale, so each thread's cached calendars and formatters are
// rebuilt with the new settings.
std::atomic<uint64_t> s_settingsGeneration { 1 };

// Each thread keeps a copy of the settings, taken again only when they change, so that a date's
// work takes no lock and copies no text.
const UnicodeServices::CalendarSettings& calendarSettings()
{
    thread_local UnicodeServices::CalendarSettings settings;
    if (settings.generation != s_settingsGeneration.load()) {
        std::lock_guard lock(s_settingsMutex);
        settings = { s_timeZone, s_locale, s_settingsGeneration.load() };
    }
    return settings;
}

// The calendar work is ICU's, in the module loaded with the first date that needs it. Without the
// module every calendar answer is the zero of its kind (the module's loader has said why).
double adding(double seconds, UnicodeServices::CalendarField which, int amount)
{
    auto* services = UnicodeServices::shared();
    return services ? services->adding(calendarSettings(), seconds, which, amount) : seconds;
}

} // namespace

Date Date::now()
{
    return Date(Clock::current().now());
}

Date Date::addingDays(int days) const
{
    return Date(adding(m_seconds, UnicodeServices::CalendarField::Day, days));
}

Date Date::addingMonths(int months) const
{
    return Date(adding(m_seconds, UnicodeServices::CalendarField::Month, months));
}

Date Date::addingYears(int years) const
{
    return Date(adding(m_seconds, UnicodeServices::CalendarField::Year, years));
}

Date Date::startOfDay() const
{
    Components parts = components();
    return fromComponents(parts.year, parts.month, parts.day);
}

Date::Components Date::components() const
{
    auto* services = UnicodeServices::shared();
    return services ? services->components(calendarSettings(), m_seconds) : Components {};
}

Date Date::fromComponents(int year, int month, int day, int hour, int minute, double second)
{
    auto* services = UnicodeServices::shared();
    if (!services)
        return Date();
    double wholeSeconds = std::floor(second);
    double seconds = services->fromComponents(calendarSettings(), year, month, day, hour, minute, static_cast<int32_t>(wholeSeconds));
    return Date(seconds + (second - wholeSeconds));
}

std::string Date::format(std::string_view pattern, std::string_view timeZone) const
{
    auto* services = UnicodeServices::shared();
    if (!services)
        return {};
    return services->format(calendarSettings(), m_seconds, pattern, timeZone).value_or(std::string());
}

std::optional<Date> Date::parse(std::string_view text, std::string_view pattern, std::string_view timeZone)
{
    if (text.empty())
        return std::nullopt;
    auto* services = UnicodeServices::shared();
    if (!services)
        return std::nullopt;
    auto seconds = services->parse(calendarSettings(), text, pattern, timeZone);
    return seconds ? std::optional<Date>(Date(*seconds)) : std::nullopt;
}

std::string Date::deviceTimeZone()
{
    if (const auto& settings = calendarSettings(); !settings.timeZone.empty())
        return settings.timeZone;
    auto* services = UnicodeServices::shared();
    return services ? services->hostTimeZone() : std::string("UTC");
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
    auto* services = UnicodeServices::shared();
    return services ? services->firstWeekday(calendarSettings()) : 1;
}

} // namespace qx
