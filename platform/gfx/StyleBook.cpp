/*
 * Keeps text attributes under names in a map and builds attributed strings from markup with them.
 * The setters fill the map, and the markup parser reads it without changing it. The parser goes
 * through the markup once, gathering plain characters in a buffer and the names of open tags in a
 * stack. Each known tag first turns the buffer into a run with the styles then open, and then
 * changes the stack.
 */
#include "platform/gfx/StyleBook.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace qx {

// A new name gets an entry here with its other attributes unset; for a name already held, the font
// and underline stay as they were.
void StyleBook::setColor(const std::string& name, const Color& color)
{
    m_styles[name].color = color;
}

void StyleBook::setFont(const std::string& name, const Font& font)
{
    m_styles[name].font = font;
}

void StyleBook::setUnderline(const std::string& name, UnderlineStyle underline)
{
    m_styles[name].underline = underline;
}

// Replaces the whole entry, so attributes left unset in the argument also clear what the single
// setters had stored.
void StyleBook::setStyle(const std::string& name, const TextAttributes& attributes)
{
    m_styles[name] = attributes;
}

void StyleBook::removeStyle(const std::string& name)
{
    m_styles.erase(name);
}

bool StyleBook::hasStyle(std::string_view name) const
{
    return m_styles.find(name) != m_styles.end();
}

// The pointer leads into the map: adding or removing other names leaves it valid, removing this
// name does not.
const TextAttributes* StyleBook::style(std::string_view name) const
{
    auto it = m_styles.find(name);
    return it == m_styles.end() ? nullptr : &it->second;
}

AttributedString StyleBook::attributedStringFromMarkup(std::string_view markup) const
{
    AttributedString result;
    // Views into the markup, outermost tag first.
    std::vector<std::string_view> open;
    std::string pending;

    auto flush = [&] {
        if (pending.empty())
            return;
        TextAttributes attributes;
        // Merging from the outside in lets the inner tag win. The lookup cannot give null, since
        // only names that passed hasStyle are pushed.
        for (std::string_view name : open)
            attributes.merge(*style(name));
        result.append(pending, attributes);
        pending.clear();
    };

    std::size_t i = 0;
    while (i < markup.size()) {
        char c = markup[i];
        if (c == '<') {
            std::size_t j = i + 1;
            bool closing = j < markup.size() && markup[j] == '/';
            if (closing)
                ++j;
            std::size_t nameStart = j;
            while (j < markup.size() && (std::isalnum(static_cast<unsigned char>(markup[j])) || markup[j] == '_' || markup[j] == '-'))
                ++j;
            std::string_view name = markup.substr(nameStart, j - nameStart);
            if (!name.empty() && j < markup.size() && markup[j] == '>' && hasStyle(name)) {
                // The text so far belongs to the old set of tags, so it is appended before the
                // stack changes.
                flush();
                if (!closing) {
                    open.push_back(name);
                } else {
                    // A closing tag ends the innermost open tag of its name and any opened inside
                    // it; one with nothing to close is dropped.
                    auto it = std::find(open.rbegin(), open.rend(), name);
                    // With A, B and C open, closing B finds B from the back; the base of the next
                    // reverse iterator is B itself, so B and C go and A stays.
                    if (it != open.rend())
                        open.erase(std::next(it).base(), open.end());
                }
                i = j + 1;
                continue;
            }
        }
        if (c == '&') {
            // The three entities that escapeMarkup writes stand for their characters, so text that
            // came from outside shows as written even where it looks like a tag.
            bool decoded = false;
            for (auto [entity, character] : { std::pair<std::string_view, char> { "&lt;", '<' }, { "&gt;", '>' }, { "&amp;", '&' } }) {
                if (markup.substr(i, entity.size()) == entity) {
                    pending.push_back(character);
                    // Skipping the whole entity keeps its result from being read again: "&amp;lt;"
                    // gives "&lt;", not "<".
                    i += entity.size();
                    decoded = true;
                    break;
                }
            }
            if (decoded)
                continue;
        }
        pending.push_back(c);
        ++i;
    }
    flush();

    if (const TextAttributes* body = style("body")) {
        // The body style lies under everything, so tagged styles override it where they apply.
        AttributedString based(result.string(), *body);
        for (const AttributedString::Run& run : result.runs())
            based.addAttributes(run.start, run.length, run.attributes);
        return based;
    }
    return result;
}

} // namespace qx
