#pragma once

// What the platform takes from ICU: calendars and date formats, regular expressions, the legacy
// byte encodings, the Han-Latin transliteration and localized number formats. ICU and its data cost
// a program's start about 70 page faults and 1.7 MiB when linked, and a command-line tool reaches
// its first request without any of them, so they live in a module (libqx_icu.so, built from
// IcuServicesModule.cpp) that is loaded with the first date, pattern, conversion or number that
// needs it. The module uses nothing of the program: every class here is abstract and header-only,
// so any program can load it, whether or not it exports its own symbols.

#include "platform/base/Date.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// A compiled regular expression in ICU's syntax, matched over UTF-8 text under ICU's time and stack
// limits. Ranges are byte offsets into the text searched.
class CompiledPattern {
public:
    virtual ~CompiledPattern() = default;

    struct Range {
        bool found { false };
        size_t start { 0 };
        size_t end { 0 };
    };
    // The whole match and then each capture group.
    using Groups = std::vector<Range>;
    enum class Outcome {
        Matched,
        NotMatched,
        // The match ran out of its time or stack limit, and found nothing.
        HitLimit,
    };

    virtual size_t groupCount() const = 0;
    // The first match at or after the byte offset, which is at a character's start.
    virtual Outcome firstMatch(std::string_view text, size_t startByte, Groups&) const = 0;
    virtual std::vector<Groups> allMatches(std::string_view text) const = 0;
    virtual size_t numberOfMatches(std::string_view text) const = 0;
    virtual Outcome matchesWhole(std::string_view text) const = 0;
    // The text with every match replaced by the template ("$n" a group, a backslash quoting the next
    // character); nothing, and the reason, when the template is bad or a match hits a limit.
    virtual std::optional<std::string> replaceAll(std::string_view text, std::string_view replacementTemplate, std::string& error) const = 0;
};

class UnicodeServices {
public:
    virtual ~UnicodeServices() = default;

    // The ICU module's services, loaded on the first call; null, with the reason in the log once,
    // when the module cannot be loaded.
    static UnicodeServices* shared();
    // Whether the module has been loaded in this process, for the checks that a program's start
    // goes without it.
    static bool isLoaded();

    // The device's calendar settings. An empty zone is the host's; the generation changes whenever
    // the zone or the locale does, so that each thread's cached calendars and formatters are rebuilt.
    struct CalendarSettings {
        std::string timeZone;
        std::string locale;
        uint64_t generation { 0 };
    };
    enum class CalendarField {
        Day,
        Month,
        Year,
    };

    // The host's time zone identifier ("Asia/Shanghai"), "UTC" when it cannot be told.
    virtual std::string hostTimeZone() = 0;
    // Calendar arithmetic in the device zone; the seconds unchanged when ICU refuses it.
    virtual double adding(const CalendarSettings&, double seconds, CalendarField, int amount) = 0;
    virtual Date::Components components(const CalendarSettings&, double seconds) = 0;
    virtual double fromComponents(const CalendarSettings&, int year, int month, int day, int hour, int minute, int second) = 0;
    // Formats and parses with an ICU pattern in the zone given, or the device's when it is empty.
    virtual std::optional<std::string> format(const CalendarSettings&, double seconds, std::string_view pattern, std::string_view timeZone) = 0;
    virtual std::optional<double> parse(const CalendarSettings&, std::string_view text, std::string_view pattern, std::string_view timeZone) = 0;
    virtual int firstWeekday(const CalendarSettings&) = 0;

    // The pattern compiled with Regex's options, or nothing and the reason.
    virtual std::shared_ptr<const CompiledPattern> compilePattern(std::string_view pattern, unsigned options, std::string& error) = 0;

    // Valid UTF-8 text in the named legacy encoding's bytes, and such bytes as UTF-8. A character or
    // byte the encoding lacks makes the conversion fail with the reason.
    virtual std::optional<std::string> encode(std::string_view utf8, const char* encoding, std::string& error) = 0;
    virtual std::optional<std::string> decode(std::string_view bytes, const char* encoding, std::string& error) = 0;

    // The upper-case first letter of the character's pinyin by the Han-Latin transliteration, or '#'.
    virtual char pinyinInitial(char32_t) = 0;

    // The number in the locale with a fixed number of fraction digits, at least one integer digit,
    // rounding half to even and the locale's grouping when asked for; nothing when ICU fails.
    virtual std::optional<std::string> formatDecimal(double number, const std::string& locale, int fractionDigits, bool grouping) = 0;
};

} // namespace qx
