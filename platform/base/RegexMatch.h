#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// One match of a Regex: the whole match and each capture group, as ranges into the searched UTF-8
// text. Byte ranges slice the UTF-8 text; UTF-16 ranges are the platform's string indexes.
class RegexMatch {
public:
    struct Range {
        // A group that took no part in the match has found false and empty ranges.
        bool found { false };
        size_t byteLocation { 0 };
        size_t byteLength { 0 };
        size_t utf16Location { 0 };
        size_t utf16Length { 0 };
    };

    RegexMatch() = default;
    RegexMatch(std::string_view text, std::vector<Range> ranges)
        : m_ranges(std::move(ranges))
    {
        m_texts.reserve(m_ranges.size());
        for (const Range& range : m_ranges)
            m_texts.emplace_back(range.found ? text.substr(range.byteLocation, range.byteLength) : std::string_view());
    }

    // Group 0 is the whole match; groups are numbered from 1 in the order of their opening brackets.
    size_t numberOfRanges() const { return m_ranges.size(); }
    const Range& range(size_t group = 0) const;
    // The matched text of the group; the empty text for a group that did not take part.
    const std::string& text(size_t group = 0) const;

private:
    std::vector<Range> m_ranges;
    std::vector<std::string> m_texts;
};

inline const RegexMatch::Range& RegexMatch::range(size_t group) const
{
    static const Range notFound {};
    return group < m_ranges.size() ? m_ranges[group] : notFound;
}

inline const std::string& RegexMatch::text(size_t group) const
{
    static const std::string empty;
    return group < m_texts.size() ? m_texts[group] : empty;
}

} // namespace qx
