#include "form/expression/FormulaCalendar.h"

#include <memory>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>

namespace {

// Formatters and calendars are costly to build, so each thread keeps its own.
struct Readers {
    std::unique_ptr<icu::GregorianCalendar> calendar;
    std::unique_ptr<icu::SimpleDateFormat> dateTime;
    std::unique_ptr<icu::SimpleDateFormat> date;
};

std::unique_ptr<icu::SimpleDateFormat> makeFormat(const char* pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(pattern, -1, US_INV), icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status))
        return nullptr;
    format->setLenient(false);
    return format;
}

Readers& readers()
{
    thread_local Readers readers = [] {
        Readers made;
        UErrorCode status = U_ZERO_ERROR;
        made.calendar = std::make_unique<icu::GregorianCalendar>(icu::Locale("zh_CN"), status);
        if (U_FAILURE(status)) {
            made.calendar.reset();
            return made;
        }
        made.calendar->setFirstDayOfWeek(UCAL_SUNDAY);
        made.calendar->setMinimalDaysInFirstWeek(1);
        made.calendar->setLenient(false);
        made.dateTime = makeFormat("yyyy-MM-dd HH:mm:ss");
        made.date = makeFormat("yyyy-MM-dd");
        return made;
    }();
    return readers;
}

bool parseWhole(icu::SimpleDateFormat& format, const icu::UnicodeString& text, icu::GregorianCalendar& calendar)
{
    calendar.clear();
    icu::ParsePosition position(0);
    format.parse(text, calendar, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != text.length())
        return false;
    UErrorCode status = U_ZERO_ERROR;
    calendar.getTime(status);
    return U_SUCCESS(status);
}

} // namespace

std::optional<FormulaCalendar> FormulaCalendar::read(std::string_view text)
{
    Readers& shared = readers();
    if (!shared.calendar || !shared.dateTime || !shared.date || text.empty())
        return std::nullopt;
    icu::GregorianCalendar& calendar = *shared.calendar;

    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    if (!parseWhole(*shared.dateTime, unicode, calendar) && !parseWhole(*shared.date, unicode, calendar))
        return std::nullopt;

    UErrorCode status = U_ZERO_ERROR;
    FormulaCalendar result;
    result.m_moment = calendar.getTime(status) / 1000.0;
    result.m_year = calendar.get(UCAL_EXTENDED_YEAR, status);
    result.m_month = calendar.get(UCAL_MONTH, status) + 1;
    result.m_day = calendar.get(UCAL_DATE, status);
    result.m_hour = calendar.get(UCAL_HOUR_OF_DAY, status);
    result.m_minute = calendar.get(UCAL_MINUTE, status);
    result.m_second = calendar.get(UCAL_SECOND, status);
    result.m_weekOfYear = calendar.get(UCAL_WEEK_OF_YEAR, status);
    result.m_weekdayPosition = (calendar.get(UCAL_DAY_OF_WEEK, status) - calendar.getFirstDayOfWeek() + 7) % 7 + 1;
    result.m_dayNumber = calendar.get(UCAL_JULIAN_DAY, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return result;
}
