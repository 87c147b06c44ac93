/*
 * Runs a compiled pattern over UTF-8 text and reports what it finds in both byte and UTF-16
 * offsets. The constructor either obtains a compiled pattern or leaves m_impl null with the reason
 * in m_error, and the matching methods test m_impl first, so an invalid pattern behaves as one
 * that matches nothing. The engine gives its groups as byte offsets; matchFromGroups turns them
 * into a RegexMatch, with a cursor that counts UTF-16 units along the text. The two escape
 * functions need no engine and work on bytes alone.
 */
#include "platform/base/Regex.h"

#include "platform/base/TextEncoding.h"
#include "platform/base/UnicodeServices.h"

namespace qx {

namespace {

// Turns byte offsets into UTF-16 offsets by walking the text forwards from the last offset asked,
// so the offsets of all matches of a long text cost one pass.
class UTF16OffsetCursor {
public:
    explicit UTF16OffsetCursor(std::string_view text)
        : m_text(text)
    {
    }

    // The offset must lie on a character boundary within the text, since a cut character would be
    // counted as ill-formed. In "é😀x", byte 6 gives 3: one unit for the two-byte é and two for the
    // four-byte emoji.
    size_t offsetAt(size_t byteOffset)
    {
        // The count only grows, so an earlier offset starts again from the beginning. A capture
        // group does this when it starts before the end of the group measured ahead of it, as
        // group 1 inside group 0 does.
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

RegexMatch matchFromGroups(const CompiledPattern::Groups& groups, std::string_view text, UTF16OffsetCursor& cursor)
{
    // Sized for all groups up front, so a group that took no part keeps its slot and later groups
    // keep their numbers.
    std::vector<RegexMatch::Range> ranges(groups.size());
    for (size_t group = 0; group < groups.size(); ++group) {
        if (!groups[group].found)
            continue;
        RegexMatch::Range& range = ranges[group];
        range.found = true;
        range.byteLocation = groups[group].start;
        range.byteLength = groups[group].end - groups[group].start;
        // Start before end: the second call then walks only the group's own bytes.
        range.utf16Location = cursor.offsetAt(range.byteLocation);
        range.utf16Length = cursor.offsetAt(range.byteLocation + range.byteLength) - range.utf16Location;
    }
    return RegexMatch(text, std::move(ranges));
}

} // namespace

Regex::Regex(std::string_view pattern, Options options)
    : m_pattern(pattern)
{
    if (!TextEncoding::isValidUTF8(pattern)) {
        m_error = "the pattern is not valid UTF-8";
        return;
    }
    auto* services = UnicodeServices::shared();
    if (!services) {
        m_error = "the regular expression engine cannot be loaded";
        return;
    }
    m_impl = services->compilePattern(pattern, options, m_error);
}

size_t Regex::numberOfCaptureGroups() const
{
    return m_impl ? m_impl->groupCount() : 0;
}

std::optional<RegexMatch> Regex::firstMatch(std::string_view text, size_t startByte, bool* hitLimit) const
{
    if (hitLimit)
        *hitLimit = false;
    // A start equal to the text's size is let through, as a pattern such as "$" can match empty
    // there.
    if (!m_impl || startByte > text.size())
        return std::nullopt;
    // A start inside a character moves on to the next character; ICU would otherwise match from the
    // middle of the character.
    while (startByte < text.size() && (static_cast<unsigned char>(text[startByte]) & 0xC0) == 0x80)
        ++startByte;
    CompiledPattern::Groups groups;
    auto outcome = m_impl->firstMatch(text, startByte, groups);
    if (outcome != CompiledPattern::Outcome::Matched) {
        if (hitLimit)
            *hitLimit = outcome == CompiledPattern::Outcome::HitLimit;
        return std::nullopt;
    }
    UTF16OffsetCursor cursor(text);
    return matchFromGroups(groups, text, cursor);
}

std::vector<RegexMatch> Regex::allMatches(std::string_view text) const
{
    std::vector<RegexMatch> matches;
    if (!m_impl)
        return matches;
    // Shared by all matches, so the count goes on from the previous match instead of from the
    // start of the text.
    UTF16OffsetCursor cursor(text);
    for (auto& groups : m_impl->allMatches(text))
        matches.push_back(matchFromGroups(groups, text, cursor));
    return matches;
}

size_t Regex::numberOfMatches(std::string_view text) const
{
    return m_impl ? m_impl->numberOfMatches(text) : 0;
}

// False with hitLimit set means the match was given up, not that the text was found to differ.
bool Regex::matchesWhole(std::string_view text, bool* hitLimit) const
{
    if (hitLimit)
        *hitLimit = false;
    if (!m_impl)
        return false;
    auto outcome = m_impl->matchesWhole(text);
    if (hitLimit)
        *hitLimit = outcome == CompiledPattern::Outcome::HitLimit;
    return outcome == CompiledPattern::Outcome::Matched;
}

// On failure the text comes back unchanged, just as when nothing matched; only `error` tells the
// two apart, and it is not touched on success.
std::string Regex::replaceAll(std::string_view text, std::string_view replacementTemplate, std::string* error) const
{
    if (!m_impl) {
        if (error)
            *error = "invalid pattern: " + m_error;
        return std::string(text);
    }
    std::string reason;
    auto result = m_impl->replaceAll(text, replacementTemplate, reason);
    if (!result) {
        if (error)
            *error = reason;
        return std::string(text);
    }
    return std::move(*result);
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
        // Bytes from 0x80 up stay bare, as a backslash between them would break a UTF-8 character:
        // "3.5é" becomes "3\.5é".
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
