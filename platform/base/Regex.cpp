#include "platform/base/Regex.h"

#include "platform/base/TextEncoding.h"

#include <unicode/localpointer.h>
#include <unicode/regex.h>
#include <unicode/utext.h>

namespace qx {

struct Regex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

// Turns byte offsets into UTF-16 offsets by walking the text forwards from the last offset asked,
// so the offsets of all matches of a long text cost one pass.
class UTF16OffsetCursor {
public:
    explicit UTF16OffsetCursor(std::string_view text)
        : m_text(text)
    {
    }

    size_t offsetAt(size_t byteOffset)
    {
        if (byteOffset < m_byte) {
            m_byte = 0;
            m_units = 0;
        }
        m_units += TextEncoding::utf16Length(m_text.substr(m_byte, byteOffset - m_byte));
        m_byte = byteOffset;
        return m_units;
    }

private:
    std::string_view m_text;
    size_t m_byte { 0 };
    size_t m_units { 0 };
};

struct UTextCloser {
    void operator()(UText* text) const { utext_close(text); }
};
using UTextPtr = std::unique_ptr<UText, UTextCloser>;

UTextPtr openUTF8(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    static const char empty = 0;
    UText* result = utext_openUTF8(nullptr, text.empty() ? &empty : text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status))
        return nullptr;
    return UTextPtr(result);
}

RegexMatch matchFromMatcher(icu::RegexMatcher& matcher, std::string_view text, UTF16OffsetCursor& cursor)
{
    int32_t groups = matcher.groupCount();
    std::vector<RegexMatch::Range> ranges(static_cast<size_t>(groups) + 1);
    for (int32_t group = 0; group <= groups; ++group) {
        UErrorCode status = U_ZERO_ERROR;
        int64_t start = matcher.start64(group, status);
        int64_t end = matcher.end64(group, status);
        if (U_FAILURE(status) || start < 0 || end < start)
            continue;
        RegexMatch::Range& range = ranges[static_cast<size_t>(group)];
        range.found = true;
        range.byteLocation = static_cast<size_t>(start);
        range.byteLength = static_cast<size_t>(end - start);
        range.utf16Location = cursor.offsetAt(range.byteLocation);
        range.utf16Length = cursor.offsetAt(range.byteLocation + range.byteLength) - range.utf16Location;
    }
    return RegexMatch(text, std::move(ranges));
}

// A matcher of the pattern under the time and stack limits; null when ICU cannot make one.
std::unique_ptr<icu::RegexMatcher> boundedMatcher(const icu::RegexPattern& pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(status));
    if (U_FAILURE(status))
        return nullptr;
    matcher->setTimeLimit(Regex::timeLimitSteps, status);
    matcher->setStackLimit(Regex::stackLimitBytes, status);
    return U_SUCCESS(status) ? std::move(matcher) : nullptr;
}

bool isLimitError(UErrorCode status)
{
    return status == U_REGEX_TIME_OUT || status == U_REGEX_STACK_OVERFLOW || status == U_REGEX_STOPPED_BY_CALLER;
}

} // namespace

Regex::Regex(std::string_view pattern, Options options)
    : m_pattern(pattern)
{
    uint32_t flags = 0;
    if (options & CaseInsensitive)
        flags |= UREGEX_CASE_INSENSITIVE;
    if (options & MultiLine)
        flags |= UREGEX_MULTILINE;
    if (options & DotMatchesAll)
        flags |= UREGEX_DOTALL;

    if (!TextEncoding::isValidUTF8(pattern)) {
        m_error = "the pattern is not valid UTF-8";
        return;
    }
    UParseError parseError {};
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(source, flags, parseError, status));
    if (U_FAILURE(status) || !compiled) {
        m_error = std::string(u_errorName(status));
        if (parseError.offset >= 0)
            m_error += " at offset " + std::to_string(parseError.offset);
        return;
    }
    auto impl = std::make_shared<Impl>();
    impl->pattern = std::move(compiled);
    m_impl = std::move(impl);
}

size_t Regex::numberOfCaptureGroups() const
{
    if (!m_impl)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(m_impl->pattern->matcher(status));
    return U_SUCCESS(status) ? static_cast<size_t>(matcher->groupCount()) : 0;
}

std::optional<RegexMatch> Regex::firstMatch(std::string_view text, size_t startByte, bool* hitLimit) const
{
    if (hitLimit)
        *hitLimit = false;
    if (!m_impl || startByte > text.size())
        return std::nullopt;
    UTextPtr input = openUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    auto matcher = boundedMatcher(*m_impl->pattern);
    if (!input || !matcher)
        return std::nullopt;
    // A start inside a character moves on to the next character; ICU would otherwise match from the
    // middle of the character.
    while (startByte < text.size() && (static_cast<unsigned char>(text[startByte]) & 0xC0) == 0x80)
        ++startByte;
    matcher->reset(input.get());
    if (!matcher->find(static_cast<int64_t>(startByte), status) || U_FAILURE(status)) {
        if (hitLimit)
            *hitLimit = isLimitError(status);
        return std::nullopt;
    }
    UTF16OffsetCursor cursor(text);
    return matchFromMatcher(*matcher, text, cursor);
}

std::vector<RegexMatch> Regex::allMatches(std::string_view text) const
{
    std::vector<RegexMatch> matches;
    if (!m_impl)
        return matches;
    UTextPtr input = openUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    auto matcher = boundedMatcher(*m_impl->pattern);
    if (!input || !matcher)
        return matches;
    matcher->reset(input.get());
    UTF16OffsetCursor cursor(text);
    while (matcher->find(status) && U_SUCCESS(status))
        matches.push_back(matchFromMatcher(*matcher, text, cursor));
    return matches;
}

size_t Regex::numberOfMatches(std::string_view text) const
{
    if (!m_impl)
        return 0;
    UTextPtr input = openUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    auto matcher = boundedMatcher(*m_impl->pattern);
    if (!input || !matcher)
        return 0;
    matcher->reset(input.get());
    size_t count = 0;
    while (matcher->find(status) && U_SUCCESS(status))
        ++count;
    return count;
}

bool Regex::matchesWhole(std::string_view text, bool* hitLimit) const
{
    if (hitLimit)
        *hitLimit = false;
    if (!m_impl)
        return false;
    UTextPtr input = openUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    auto matcher = boundedMatcher(*m_impl->pattern);
    if (!input || !matcher)
        return false;
    matcher->reset(input.get());
    bool matched = matcher->matches(status);
    if (hitLimit)
        *hitLimit = isLimitError(status);
    return U_SUCCESS(status) && matched;
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacementTemplate, std::string* error) const
{
    if (!m_impl) {
        if (error)
            *error = "invalid pattern: " + m_error;
        return std::string(text);
    }
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString replacement = icu::UnicodeString::fromUTF8(
        icu::StringPiece(replacementTemplate.data(), static_cast<int32_t>(replacementTemplate.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(m_impl->pattern->matcher(input, status));
    if (U_FAILURE(status)) {
        if (error)
            *error = u_errorName(status);
        return std::string(text);
    }
    matcher->setTimeLimit(timeLimitSteps, status);
    matcher->setStackLimit(stackLimitBytes, status);
    icu::UnicodeString output = matcher->replaceAll(replacement, status);
    if (U_FAILURE(status)) {
        if (error)
            *error = isLimitError(status) ? std::string("the pattern hit the match limits: ") + u_errorName(status) : std::string("bad replacement template: ") + u_errorName(status);
        return std::string(text);
    }
    std::string result;
    output.toUTF8String(result);
    return result;
}

std::string Regex::escapedPattern(std::string_view text)
{
    // Every ASCII character that is neither a letter, a digit nor white space is quoted: quoting
    // punctuation is always literal in ICU's syntax, while quoting a letter or digit is not.
    std::string result;
    result.reserve(text.size() * 2);
    for (char character : text) {
        auto byte = static_cast<unsigned char>(character);
        bool alphanumeric = (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
        if (byte < 0x80 && byte > 0x20 && byte != 0x7F && !alphanumeric)
            result += '\\';
        result += character;
    }
    return result;
}

std::string Regex::escapedTemplate(std::string_view text)
{
    std::string result;
    result.reserve(text.size() * 2);
    for (char character : text) {
        if (character == '$' || character == '\\')
            result += '\\';
        result += character;
    }
    return result;
}

} // namespace qx
