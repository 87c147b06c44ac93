#pragma once

#include "platform/base/RegexMatch.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

class CompiledPattern;

// A compiled regular expression in ICU's syntax, over UTF-8 text. ICU's engine is in a module loaded
// with the first pattern compiled (UnicodeServices.h).
//
// A pattern that does not compile gives an invalid Regex that says why and matches nothing, so a
// pattern that comes from a server or a form definition can never bring the app down. A Regex is
// immutable once made and may be shared between threads.
class Regex {
public:
    enum Option : unsigned {
        None = 0,
        CaseInsensitive = 1 << 0,
        // ^ and $ match at the start and end of every line as well as of the text.
        MultiLine = 1 << 1,
        // . matches line ends as well.
        DotMatchesAll = 1 << 2,
    };
    using Options = unsigned;

    explicit Regex(std::string_view pattern, Options = None);

    bool isValid() const { return m_impl != nullptr; }
    // Why the pattern did not compile; empty for a valid one.
    const std::string& errorMessage() const { return m_error; }
    const std::string& pattern() const { return m_pattern; }
    size_t numberOfCaptureGroups() const;

    // Every match runs under ICU's time and stack limits, so that a pattern built to backtrack for
    // ever (a server's "^(a+)+$" against a long run of "a"s and a "!") ends within a fraction of a
    // second instead of holding its thread for minutes. A match that hits a limit finds nothing and,
    // where the caller asks, says so through `hitLimit`.
    // Steps of ICU's match engine, on the order of a millisecond each.
    static constexpr int32_t timeLimitSteps = 300;
    static constexpr int32_t stackLimitBytes = 1 << 20;

    // The first match at or after the byte offset.
    std::optional<RegexMatch> firstMatch(std::string_view text, size_t startByte = 0, bool* hitLimit = nullptr) const;
    std::vector<RegexMatch> allMatches(std::string_view text) const;
    size_t numberOfMatches(std::string_view text) const;
    bool matchesAnywhere(std::string_view text, bool* hitLimit = nullptr) const { return firstMatch(text, 0, hitLimit).has_value(); }
    // Whether the pattern matches the whole text, as a validation pattern is applied.
    bool matchesWhole(std::string_view text, bool* hitLimit = nullptr) const;

    // Replaces every match by the template, in which "$n" stands for group n and a backslash makes
    // the next character literal. A template that names a group the pattern lacks leaves the text
    // as it was and reports the error.
    std::string replaceAll(std::string_view text, std::string_view replacementTemplate, std::string* error = nullptr) const;

    // The text as a pattern that matches it literally, for splicing user text into a pattern.
    static std::string escapedPattern(std::string_view text);
    // The text as a replacement template that inserts it literally.
    static std::string escapedTemplate(std::string_view text);

private:
    std::string m_pattern;
    std::string m_error;
    std::shared_ptr<const CompiledPattern> m_impl;
};

} // namespace qx
