// The ICU module (libqx_icu.so): ICU is linked here only (see UnicodeServices.h). Nothing of the
// program is called from here, so the conversions between UTF-8 and UTF-16 are ICU's own.

#include "platform/base/Regex.h"
#include "platform/base/UnicodeServices.h"

#include <unicode/localpointer.h>
#include <unicode/numberformatter.h>
#include <unicode/regex.h>
#include <unicode/translit.h>
#include <unicode/ucal.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/udat.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace {

using qx::CompiledPattern;
using qx::UnicodeServices;
using Settings = UnicodeServices::CalendarSettings;

// Malformed UTF-8 becomes U+FFFD instead of failing. A conversion that fails gives an empty text,
// so callers cannot tell it from empty input.
std::u16string toUTF16(std::string_view text)
{
    // One UTF-16 unit per byte is room enough: sequences of one to three bytes give one unit and
    // those of four bytes give two. "é" takes two bytes and one unit, so the buffer starts at 2
    // and is cut to 1 below.
    std::u16string result(text.size(), u'\0');
    if (text.empty())
        return result;
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = 0;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(result.data()), static_cast<int32_t>(result.size()), &written, text.data(),
        static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    // Plain ASCII fills the buffer exactly and leaves no room for ICU's terminator. ICU reports
    // that as a warning, not a failure, and the result is kept.
    result.resize(U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING ? 0 : static_cast<size_t>(written));
    return result;
}

std::string toUTF8(const UChar* text, int32_t length)
{
    std::string result;
    // The string object aliases the caller's units without copying them; false says that they need
    // not end in a zero.
    icu::UnicodeString(false, text, length).toUTF8String(result);
    return result;
}

// The pointer belongs to the string and is good until the string is changed or destroyed, so
// callers keep the u16string in a named variable during the ICU call.
const UChar* uchars(const std::u16string& text)
{
    return reinterpret_cast<const UChar*>(text.c_str());
}

std::string hostZone()
{
    UChar buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = ucal_getHostTimeZone(buffer, 128, &status);
    if (U_FAILURE(status) || length <= 0)
        return "UTC";
    std::string zone = toUTF8(buffer, length);
    // ICU names a zone it cannot identify "Etc/Unknown"; that name is turned into the same "UTC"
    // that a failed lookup gives.
    return zone == "Etc/Unknown" ? "UTC" : zone;
}

// The locale with the Gregorian calendar forced, as every date of the app is Gregorian.
std::string gregorianLocale(const std::string& locale)
{
    // "zh_CN" becomes "zh_CN@calendar=gregorian". A locale that already carries keywords after an
    // "@" passes unchanged, since a second "@" would not add a keyword.
    return locale.find('@') == std::string::npos ? locale + "@calendar=gregorian" : locale;
}

// The phone platform begins the Chinese week on Sunday and counts the week holding January 1 as
// week 1, which the app's week numbers and weekday names rely on; newer locale data begins it on
// Monday, so the Chinese locales are set explicitly.
void applyWeekRules(UCalendar* calendar, const std::string& locale)
{
    // A prefix test, so "zh", "zh_CN" and "zh-Hant" all take these rules; other locales keep the
    // week rules of ICU's data.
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

    // The way in to the cache. It brings the cache up to date with the settings before handing it
    // out, so a change of settings reaches each thread at its next call. Pointers taken from the
    // cache earlier may be closed by that refresh, hence callers use them at once and do not store
    // them.
    static CalendarCache& forThread(const Settings& settings)
    {
        thread_local CalendarCache cache;
        cache.refresh(settings);
        return cache;
    }

    UCalendar* calendar() { return m_calendar; }

    // Gives a formatter that the cache owns, or null when ICU cannot open one; a failure is not
    // remembered, so the next call tries again. An empty zone stands for the zone of the settings.
    UDateFormat* formatter(std::string_view pattern, std::string_view timeZone)
    {
        std::string zone = timeZone.empty() ? m_timeZone : std::string(timeZone);
        // The locale is left out of the key because refresh() empties the map whenever the
        // settings' generation changes, so all entries share one locale.
        std::string key = zone + '\n' + std::string(pattern);
        if (auto found = m_formatters.find(key); found != m_formatters.end())
            return found->second;
        // The map is emptied whole at 64 entries, which bounds memory when patterns or zones vary.
        // This closes every formatter handed out before on this thread, so two of them must not be
        // held across a call.
        if (m_formatters.size() >= 64)
            clearFormatters();
        std::u16string zone16 = toUTF16(zone);
        std::u16string pattern16 = toUTF16(pattern);
        std::string locale = gregorianLocale(m_locale);
        UErrorCode status = U_ZERO_ERROR;
        UDateFormat* formatter = udat_open(UDAT_PATTERN, UDAT_PATTERN, locale.c_str(), uchars(zone16),
            static_cast<int32_t>(zone16.size()), uchars(pattern16), static_cast<int32_t>(pattern16.size()), &status);
        if (U_FAILURE(status)) {
            if (formatter)
                udat_close(formatter);
            return nullptr;
        }
        // Strict parsing refuses a date that does not exist: "2024-02-30" fails instead of rolling
        // over to March 1.
        udat_setLenient(formatter, false);
        // The formatter owns its calendar; its week rules decide what "w" and "e" print.
        applyWeekRules(const_cast<UCalendar*>(udat_getCalendar(formatter)), m_locale);
        m_formatters.emplace(std::move(key), formatter);
        return formatter;
    }

private:
    // Rebuilds the calendar when the generation number differs. The number alone is compared, so
    // settings changed without a new generation would go unnoticed. The check for a calendar makes
    // the first call build one even when the generation is 0, the member's starting value.
    void refresh(const Settings& settings)
    {
        if (settings.generation == m_generation && m_calendar)
            return;
        clear();
        m_generation = settings.generation;
        // An empty zone means the host's. It is resolved here once, so a later change of the
        // host's zone is seen by this thread after the next change of generation.
        m_timeZone = settings.timeZone.empty() ? hostZone() : settings.timeZone;
        m_locale = settings.locale;
        std::u16string zone16 = toUTF16(m_timeZone);
        UErrorCode status = U_ZERO_ERROR;
        m_calendar = ucal_open(uchars(zone16), static_cast<int32_t>(zone16.size()), m_locale.c_str(), UCAL_GREGORIAN, &status);
        // When the zone or locale cannot be opened, a UTC calendar takes its place so that date
        // calls still have one to work with. The status is reset first because ICU functions do
        // nothing when handed a failed status.
        if (U_FAILURE(status)) {
            if (m_calendar)
                ucal_close(m_calendar);
            status = U_ZERO_ERROR;
            m_calendar = ucal_open(u"UTC", 3, "zh_CN", UCAL_GREGORIAN, &status);
        }
        applyWeekRules(m_calendar, m_locale);
    }

    // The map holds bare ICU handles, so each must be closed before its entry is dropped.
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
        // Cleared so that neither a later clear() nor the destructor closes the same calendar
        // twice.
        m_calendar = nullptr;
    }

    uint64_t m_generation { 0 };
    std::string m_timeZone;
    std::string m_locale;
    UCalendar* m_calendar { nullptr };
    std::map<std::string, UDateFormat*> m_formatters;
};

// Sets the thread's one calendar to an instant given in seconds since 1970; ICU counts in
// milliseconds. The calendar is shared by all date calls of the thread, so its fields must be read
// before the next call that moves it.
UCalendar* calendarAt(const Settings& settings, double seconds)
{
    UCalendar* calendar = CalendarCache::forThread(settings).calendar();
    UErrorCode status = U_ZERO_ERROR;
    ucal_setMillis(calendar, seconds * 1000.0, &status);
    return calendar;
}

int field(UCalendar* calendar, UCalendarDateFields which)
{
    UErrorCode status = U_ZERO_ERROR;
    return ucal_get(calendar, which, &status);
}

struct UTextCloser {
    void operator()(UText* text) const { utext_close(text); }
};
using UTextPtr = std::unique_ptr<UText, UTextCloser>;

// ICU reads the UTF-8 bytes in place, so the caller's text must outlive the result. Positions in
// such a text are byte offsets, which lets matches be reported in bytes without conversion.
UTextPtr openUTF8(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    // An empty view may hold a null pointer; this byte gives ICU a real address, and being static
    // it outlives any reader.
    static const char empty = 0;
    UText* result = utext_openUTF8(nullptr, text.empty() ? &empty : text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status))
        return nullptr;
    return UTextPtr(result);
}

// Tells a match that was cut short from one that found nothing, so that callers can report
// HitLimit instead of a false "no match".
bool isLimitError(UErrorCode status)
{
    return status == U_REGEX_TIME_OUT || status == U_REGEX_STACK_OVERFLOW || status == U_REGEX_STOPPED_BY_CALLER;
}

// Holds a compiled pattern that does not change after construction. Each call makes its own
// matcher, because the position and groups of a match live in the matcher; one pattern can
// therefore serve several callers at once.
class IcuPattern final : public CompiledPattern {
public:
    explicit IcuPattern(std::unique_ptr<icu::RegexPattern> pattern)
        : m_pattern(std::move(pattern))
    {
    }

    size_t groupCount() const override
    {
        UErrorCode status = U_ZERO_ERROR;
        // The count is asked of a matcher with no text, as no match is needed for it. The whole
        // match is not counted: "(a)(b)" gives 2.
        std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(status));
        return U_SUCCESS(status) ? static_cast<size_t>(matcher->groupCount()) : 0;
    }

    Outcome firstMatch(std::string_view text, size_t startByte, Groups& groups) const override
    {
        auto reading = matcherOver(text);
        if (!reading)
            return Outcome::NotMatched;
        auto& matcher = *reading->matcher;
        UErrorCode status = U_ZERO_ERROR;
        // The start is a byte offset into the text, and the search still sees what comes before
        // it, so a look-behind works there. A start beyond the end sets an error that is no limit
        // error and gives NotMatched.
        if (!matcher.find(static_cast<int64_t>(startByte), status) || U_FAILURE(status))
            return isLimitError(status) ? Outcome::HitLimit : Outcome::NotMatched;
        groups = groupsOf(matcher);
        return Outcome::Matched;
    }

    std::vector<Groups> allMatches(std::string_view text) const override
    {
        std::vector<Groups> matches;
        auto reading = matcherOver(text);
        if (!reading)
            return matches;
        auto& matcher = *reading->matcher;
        UErrorCode status = U_ZERO_ERROR;
        // After an empty match ICU moves on by one character, so the loop ends: "a*" over "baa"
        // gives 0-0, 1-3 and 3-3. An error, a limit included, also ends it, and the matches found
        // until then are returned.
        while (matcher.find(status) && U_SUCCESS(status))
            matches.push_back(groupsOf(matcher));
        return matches;
    }

    size_t numberOfMatches(std::string_view text) const override
    {
        auto reading = matcherOver(text);
        if (!reading)
            return 0;
        auto& matcher = *reading->matcher;
        UErrorCode status = U_ZERO_ERROR;
        size_t count = 0;
        // Steps as allMatches does, so the two agree on the count, but builds no groups.
        while (matcher.find(status) && U_SUCCESS(status))
            ++count;
        return count;
    }

    Outcome matchesWhole(std::string_view text) const override
    {
        auto reading = matcherOver(text);
        if (!reading)
            return Outcome::NotMatched;
        UErrorCode status = U_ZERO_ERROR;
        // The pattern must cover the text from end to end: "a" does not match "ab" here, although
        // firstMatch would find it.
        bool matched = reading->matcher->matches(status);
        if (isLimitError(status))
            return Outcome::HitLimit;
        return U_SUCCESS(status) && matched ? Outcome::Matched : Outcome::NotMatched;
    }

    std::optional<std::string> replaceAll(std::string_view text, std::string_view replacementTemplate, std::string& error) const override
    {
        // Replacing works on UTF-16 copies rather than on the bytes. The matcher refers to this
        // string without owning it, so the string is declared before the matcher and destroyed
        // after it.
        icu::UnicodeString input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
        icu::UnicodeString replacement = icu::UnicodeString::fromUTF8(
            icu::StringPiece(replacementTemplate.data(), static_cast<int32_t>(replacementTemplate.size())));
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(input, status));
        if (U_FAILURE(status)) {
            error = u_errorName(status);
            return std::nullopt;
        }
        limit(*matcher, status);
        // In the template "$1" stands for a group and a backslash makes the next character
        // literal. An earlier failure to set the limits passes through in the status and comes out
        // below.
        icu::UnicodeString output = matcher->replaceAll(replacement, status);
        if (U_FAILURE(status)) {
            error = isLimitError(status) ? std::string("the pattern hit the match limits: ") + u_errorName(status)
                                         : std::string("bad replacement template: ") + u_errorName(status);
            return std::nullopt;
        }
        std::string result;
        output.toUTF8String(result);
        return result;
    }

private:
    // A matcher set to read a text, with the text it reads; the text is declared first, so that it
    // outlives the matcher.
    struct Reading {
        UTextPtr input;
        std::unique_ptr<icu::RegexMatcher> matcher;
    };

    // Puts a matcher under the time and stack limits that every match of a pattern keeps to.
    static void limit(icu::RegexMatcher& matcher, UErrorCode& status)
    {
        // The time limit is counted in steps of ICU's match engine, not in milliseconds, so how
        // long it lasts depends on the processor.
        matcher.setTimeLimit(qx::Regex::timeLimitSteps, status);
        matcher.setStackLimit(qx::Regex::stackLimitBytes, status);
    }

    // A matcher of the pattern under the limits, reset to the text; none when ICU cannot open the
    // text or make the matcher.
    std::optional<Reading> matcherOver(std::string_view text) const
    {
        Reading reading { openUTF8(text), nullptr };
        UErrorCode status = U_ZERO_ERROR;
        reading.matcher.reset(m_pattern->matcher(status));
        if (U_FAILURE(status))
            return std::nullopt;
        limit(*reading.matcher, status);
        if (U_FAILURE(status) || !reading.input)
            return std::nullopt;
        // The matcher reads through to the caller's bytes, so a Reading must not outlive the text
        // it was made from.
        reading.matcher->reset(reading.input.get());
        return reading;
    }

    static Groups groupsOf(icu::RegexMatcher& matcher)
    {
        int32_t count = matcher.groupCount();
        // One slot more than the groups, as slot 0 is the whole match.
        Groups groups(static_cast<size_t>(count) + 1);
        for (int32_t group = 0; group <= count; ++group) {
            UErrorCode status = U_ZERO_ERROR;
            int64_t start = matcher.start64(group, status);
            int64_t end = matcher.end64(group, status);
            // A group that took no part has a start of -1 and keeps its default entry. For
            // "(a)|(b)" over "xb", slots 0 and 2 become 1-2 and slot 1 stays unset.
            if (U_FAILURE(status) || start < 0 || end < start)
                continue;
            groups[static_cast<size_t>(group)] = { true, static_cast<size_t>(start), static_cast<size_t>(end) };
        }
        return groups;
    }

    std::unique_ptr<icu::RegexPattern> m_pattern;
};

struct ConverterDeleter {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterDeleter>;

enum class ConversionDirection {
    FromUnicode,
    ToUnicode,
};

// A converter for the encoding that stops at the first character it cannot convert in the given
// direction, where ICU's default would put a substitute in its place and report success.
ConverterPtr openStrictConverter(const char* encoding, ConversionDirection direction, std::string& error)
{
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(encoding, &status));
    if (U_SUCCESS(status)) {
        // One direction is made strict; the other keeps ICU's substituting default, so a converter
        // must be used in the direction it was opened for.
        if (direction == ConversionDirection::FromUnicode)
            ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        else
            ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    }
    if (U_FAILURE(status)) {
        error = std::string("no converter for ") + encoding + ": " + u_errorName(status);
        return nullptr;
    }
    return converter;
}

std::string hexCodePoint(UChar32 character)
{
    char buffer[16];
    // At least four digits, more when needed: U+0041, U+4E2D, U+1F600. The longest value of 32
    // bits takes eight digits, which fits the buffer.
    snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(character));
    return buffer;
}

// Building an ICU number formatter is far dearer than using one, and a report page formats
// thousands of cells with the same few settings, so each thread keeps the formatters it has built.
icu::number::LocalizedNumberFormatter& numberFormatterFor(const std::string& locale, int digits, bool grouping)
{
    using Key = std::tuple<std::string, int, bool>;
    thread_local std::map<Key, std::unique_ptr<icu::number::LocalizedNumberFormatter>> cache;
    Key key { locale, digits, grouping };
    auto found = cache.find(key);
    if (found == cache.end()) {
        // Half-even rounding sends ties to the even digit: with no decimals 2.5 gives "2" and 3.5
        // gives "4". At least one integer digit is written, so 0.5 with two decimals is "0.50" in
        // an English locale.
        auto formatter = std::make_unique<icu::number::LocalizedNumberFormatter>(icu::number::NumberFormatter::with()
                .precision(icu::number::Precision::fixedFraction(digits))
                .roundingMode(UNUM_ROUND_HALFEVEN)
                .integerWidth(icu::number::IntegerWidth::zeroFillTo(1))
                .grouping(grouping ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF)
                .locale(icu::Locale(locale.c_str())));
        found = cache.emplace(std::move(key), std::move(formatter)).first;
    }
    // The reference stays good while the thread lives, as entries are not removed and the map does
    // not move them.
    return *found->second;
}

// Serves calls from several threads by sharing little: calendars and formatters are kept per
// thread, compiled patterns do not change, converters are made for each call, and the pinyin state
// below has its own lock.
class IcuServices final : public UnicodeServices {
public:
    std::string hostTimeZone() override { return hostZone(); }

    double adding(const Settings& settings, double seconds, CalendarField which, int amount) override
    {
        UCalendar* calendar = calendarAt(settings, seconds);
        UCalendarDateFields field = which == CalendarField::Day ? UCAL_DATE : which == CalendarField::Month ? UCAL_MONTH : UCAL_YEAR;
        UErrorCode status = U_ZERO_ERROR;
        // Adding months or years pins the day to the length of the month: January 31, 2024 plus
        // one month is February 29. Adding days keeps the local time of day across a change of
        // daylight saving. On failure the instant comes back unchanged.
        ucal_add(calendar, field, amount, &status);
        if (U_FAILURE(status))
            return seconds;
        double millis = ucal_getMillis(calendar, &status);
        return millis / 1000.0;
    }

    qx::Date::Components components(const Settings& settings, double seconds) override
    {
        UCalendar* calendar = calendarAt(settings, seconds);
        qx::Date::Components result;
        // The extended year is one running number without an era: 1 BC is 0.
        result.year = field(calendar, UCAL_EXTENDED_YEAR);
        // ICU counts months from 0, the app from 1.
        result.month = field(calendar, UCAL_MONTH) + 1;
        result.day = field(calendar, UCAL_DATE);
        result.hour = field(calendar, UCAL_HOUR_OF_DAY);
        result.minute = field(calendar, UCAL_MINUTE);
        result.second = field(calendar, UCAL_SECOND);
        result.millisecond = field(calendar, UCAL_MILLISECOND);
        result.weekday = field(calendar, UCAL_DAY_OF_WEEK);
        // Counted from the locale's first weekday, whereas the weekday above has Sunday as 1 in
        // every locale.
        result.localWeekday = field(calendar, UCAL_DOW_LOCAL);
        result.dayOfYear = field(calendar, UCAL_DAY_OF_YEAR);
        result.weekOfYear = field(calendar, UCAL_WEEK_OF_YEAR);
        // Month 5 gives (5 - 1) / 3 + 1 = 2 in whole numbers.
        result.quarter = (result.month - 1) / 3 + 1;
        return result;
    }

    double fromComponents(const Settings& settings, int year, int month, int day, int hour, int minute, int second) override
    {
        UCalendar* calendar = CalendarCache::forThread(settings).calendar();
        UErrorCode status = U_ZERO_ERROR;
        // Clears what earlier calls left in the shared calendar. Without it the old milliseconds
        // would slip into the result.
        ucal_clear(calendar);
        // Values out of range roll over: month 13 is January of the next year, and day 0 of March
        // 2024 is February 29.
        ucal_setAttribute(calendar, UCAL_LENIENT, 1);
        ucal_set(calendar, UCAL_EXTENDED_YEAR, year);
        ucal_set(calendar, UCAL_MONTH, month - 1);
        ucal_set(calendar, UCAL_DATE, day);
        ucal_set(calendar, UCAL_HOUR_OF_DAY, hour);
        ucal_set(calendar, UCAL_MINUTE, minute);
        ucal_set(calendar, UCAL_SECOND, second);
        return ucal_getMillis(calendar, &status) / 1000.0;
    }

    std::optional<std::string> format(const Settings& settings, double seconds, std::string_view pattern, std::string_view timeZone) override
    {
        UDateFormat* formatter = CalendarCache::forThread(settings).formatter(pattern, timeZone);
        if (!formatter)
            return std::nullopt;
        UChar buffer[256];
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = udat_format(formatter, seconds * 1000.0, buffer, 256, nullptr, &status);
        // On overflow ICU still returns the length it needs, so the second try has exactly enough
        // room. The missing terminator is again a mere warning.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            std::u16string large(static_cast<size_t>(length), u'\0');
            status = U_ZERO_ERROR;
            length = udat_format(formatter, seconds * 1000.0, reinterpret_cast<UChar*>(large.data()), length, nullptr, &status);
            if (U_FAILURE(status))
                return std::nullopt;
            return toUTF8(uchars(large), length);
        }
        if (U_FAILURE(status))
            return std::nullopt;
        return toUTF8(buffer, length);
    }

    std::optional<double> parse(const Settings& settings, std::string_view text, std::string_view pattern, std::string_view timeZone) override
    {
        UDateFormat* formatter = CalendarCache::forThread(settings).formatter(pattern, timeZone);
        if (!formatter || text.empty())
            return std::nullopt;
        std::u16string text16 = toUTF16(text);
        int32_t position = 0;
        UErrorCode status = U_ZERO_ERROR;
        UDate millis = udat_parse(formatter, uchars(text16), static_cast<int32_t>(text16.size()), &position, &status);
        // The whole text must be used up. With "yyyy-MM-dd", "2024-01-05x" stops at position 10 of
        // 11 and gives nothing.
        if (U_FAILURE(status) || position != static_cast<int32_t>(text16.size()))
            return std::nullopt;
        return millis / 1000.0;
    }

    int firstWeekday(const Settings& settings) override
    {
        // ICU numbers the days from 1 for Sunday to 7 for Saturday. For Chinese locales this is
        // the Sunday set by applyWeekRules.
        return ucal_getAttribute(CalendarCache::forThread(settings).calendar(), UCAL_FIRST_DAY_OF_WEEK);
    }

    std::shared_ptr<const CompiledPattern> compilePattern(std::string_view pattern, unsigned options, std::string& error) override
    {
        uint32_t flags = 0;
        if (options & qx::Regex::CaseInsensitive)
            flags |= UREGEX_CASE_INSENSITIVE;
        if (options & qx::Regex::MultiLine)
            flags |= UREGEX_MULTILINE;
        if (options & qx::Regex::DotMatchesAll)
            flags |= UREGEX_DOTALL;
        UParseError parseError {};
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
        std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(source, flags, parseError, status));
        if (U_FAILURE(status) || !compiled) {
            error = std::string(u_errorName(status));
            if (parseError.offset >= 0)
                error += " at offset " + std::to_string(parseError.offset);
            return nullptr;
        }
        return std::make_shared<IcuPattern>(std::move(compiled));
    }

    std::optional<std::string> encode(std::string_view text, const char* encoding, std::string& error) override
    {
        ConverterPtr converter = openStrictConverter(encoding, ConversionDirection::FromUnicode, error);
        if (!converter)
            return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;

        std::u16string source = toUTF16(text);
        std::string result;
        // Room for the longest form of every unit: 3 units at 2 bytes each give 7. The extra byte
        // keeps the buffer from being empty for an empty text.
        result.resize(source.size() * static_cast<size_t>(ucnv_getMaxCharSize(converter.get())) + 1);
        char* target = result.data();
        const UChar* sourceStart = uchars(source);
        const UChar* sourcePointer = sourceStart;
        // True marks the end of the input, so half a surrogate pair left at the end is reported
        // instead of being kept for a next call.
        ucnv_fromUnicode(converter.get(), &target, result.data() + result.size(), &sourcePointer, sourceStart + source.size(), nullptr, true,
            &status);
        if (U_FAILURE(status)) {
            UChar invalid[4];
            int8_t invalidLength = sizeof invalid / sizeof invalid[0];
            UErrorCode invalidStatus = U_ZERO_ERROR;
            ucnv_getInvalidUChars(converter.get(), invalid, &invalidLength, &invalidStatus);
            UChar32 character = 0xFFFD;
            if (U_SUCCESS(invalidStatus) && invalidLength > 0) {
                int32_t index = 0;
                // Joins a surrogate pair into one code point, so the message names the character
                // and not its halves.
                U16_NEXT(invalid, index, invalidLength, character);
            }
            // The converter has already stepped past the failing character, so its length is taken
            // off. In "ab😀" the pointer stands at 4 and the length is 2, giving offset 2. Offsets
            // count UTF-16 units, not bytes of the UTF-8 text.
            size_t offset = static_cast<size_t>(sourcePointer - sourceStart) - static_cast<size_t>(std::max<int8_t>(invalidLength, 0));
            error = hexCodePoint(character) + " at offset " + std::to_string(offset) + " cannot be represented in " + encoding;
            return std::nullopt;
        }
        result.resize(static_cast<size_t>(target - result.data()));
        return result;
    }

    std::optional<std::string> decode(std::string_view bytes, const char* encoding, std::string& error) override
    {
        ConverterPtr converter = openStrictConverter(encoding, ConversionDirection::ToUnicode, error);
        if (!converter)
            return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;

        // A single byte never gives more than two UTF-16 units in these encodings.
        std::u16string result;
        result.resize(bytes.size() * 2 + 1);
        UChar* target = reinterpret_cast<UChar*>(result.data());
        UChar* targetStart = target;
        const char* source = bytes.data();
        // With the input marked as complete, a multi-byte character cut off at the end is an error
        // too.
        ucnv_toUnicode(converter.get(), &target, targetStart + result.size(), &source, bytes.data() + bytes.size(), nullptr, true, &status);
        if (U_FAILURE(status)) {
            // The pointer stands after the bytes already consumed, the bad ones among them, which
            // is why the message says "before".
            size_t offset = static_cast<size_t>(source - bytes.data());
            error = std::string("invalid ") + encoding + " bytes before offset " + std::to_string(offset);
            return std::nullopt;
        }
        return toUTF8(targetStart, static_cast<int32_t>(target - targetStart));
    }

    char pinyinInitial(char32_t character) override
    {
        // Making the transliterator loads ICU's rule data, which takes far longer than using it, so
        // one instance serves the process; a transliterator is not thread-safe, hence the lock, and
        // the letters already found are remembered, as search lists repeat the same characters.
        std::lock_guard guard(m_hanLatinLock);
        // Answers of '#' are remembered as well, so a character without a letter is looked up
        // once.
        if (auto found = m_initials.find(character); found != m_initials.end())
            return found->second;
        if (!m_hanLatin && !m_hanLatinFailed) {
            UErrorCode status = U_ZERO_ERROR;
            m_hanLatin.reset(icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, status));
            if (U_FAILURE(status))
                m_hanLatin.reset();
            // A failed start is remembered and not tried again, which spares later calls the slow
            // load.
            m_hanLatinFailed = !m_hanLatin;
        }
        // Stands for a character whose transliteration holds no letter, such as a digit, and for
        // every character when the transliterator could not be made.
        char initial = '#';
        if (m_hanLatin) {
            // "中" turns into "zhōng" and gives 'Z'; a Latin letter passes through unchanged, so
            // 'b' gives 'B'.
            icu::UnicodeString text(static_cast<UChar32>(character));
            m_hanLatin->transliterate(text);
            for (int32_t i = 0; i < text.length(); ++i) {
                UChar c = text.charAt(i);
                if (c >= 'a' && c <= 'z') {
                    initial = static_cast<char>(c - 'a' + 'A');
                    break;
                }
                if (c >= 'A' && c <= 'Z') {
                    initial = static_cast<char>(c);
                    break;
                }
            }
        }
        m_initials.emplace(character, initial);
        return initial;
    }

    std::optional<std::string> formatDecimal(double number, const std::string& locale, int fractionDigits, bool grouping) override
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::number::FormattedNumber formatted = numberFormatterFor(locale, fractionDigits, grouping).formatDouble(number, status);
        std::string out;
        // Turning the result into text can fail after the formatting succeeded, so the status is
        // checked once more below.
        if (U_SUCCESS(status))
            formatted.toString(status).toUTF8String(out);
        if (U_FAILURE(status))
            return std::nullopt;
        return out;
    }

private:
    // Guards the three members that follow; pinyinInitial holds it for its whole length, the slow
    // first load included.
    std::mutex m_hanLatinLock;
    std::unique_ptr<icu::Transliterator> m_hanLatin;
    std::unordered_map<char32_t, char> m_initials;
    bool m_hanLatinFailed { false };
};

} // namespace

// C linkage and default visibility let the module's one entry point be found by its plain name.
// Every call gives the same object, made once even when first calls race, and callers must not
// delete it.
extern "C" [[gnu::visibility("default")]] qx::UnicodeServices* qx_icu_services()
{
    // Never destroyed: threads may still format dates while the process exits.
    static auto* services = new IcuServices;
    return services;
}
