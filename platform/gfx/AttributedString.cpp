/*
 * Keeps one string and a list of runs in the order they were added, without merging or splitting
 * them. Appending and adding attributes push runs at the back, and a lookup replays the list in
 * that order.
 */
#include "platform/gfx/AttributedString.h"

#include <algorithm>

namespace qx {

void TextAttributes::merge(const TextAttributes& other)
{
    if (other.font)
        font = other.font;
    if (other.color)
        color = other.color;
    if (other.underline)
        underline = other.underline;
}

AttributedString::AttributedString(std::string text, const TextAttributes& attributes)
    : m_text(std::move(text))
{
    if (!attributes.isEmpty() && !m_text.empty())
        m_runs.push_back({ 0, m_text.size(), attributes });
}

void AttributedString::append(std::string_view text, const TextAttributes& attributes)
{
    std::size_t start = m_text.size();
    m_text.append(text);
    if (!attributes.isEmpty() && !text.empty())
        m_runs.push_back({ start, text.size(), attributes });
}

void AttributedString::append(const AttributedString& other)
{
    // Taken before the text grows, as this is where the other string's byte 0 lands: appended to 5
    // bytes, a run at 2 moves to 7.
    std::size_t start = m_text.size();
    m_text.append(other.m_text);
    for (const Run& run : other.m_runs)
        m_runs.push_back({ start + run.start, run.length, run.attributes });
}

void AttributedString::addAttributes(std::size_t start, std::size_t length, const TextAttributes& attributes)
{
    if (start >= m_text.size() || attributes.isEmpty())
        return;
    // The subtraction cannot wrap, since start lies below the size; start + length could for a
    // huge length.
    length = std::min(length, m_text.size() - start);
    if (length)
        m_runs.push_back({ start, length, attributes });
}

TextAttributes AttributedString::attributesAt(std::size_t offset) const
{
    TextAttributes result;
    for (const Run& run : m_runs) {
        if (offset >= run.start && offset < run.start + run.length)
            result.merge(run.attributes);
    }
    return result;
}

} // namespace qx
