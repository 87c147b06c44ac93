#include "platform/gfx/StyleBook.h"

// Escaping is plain text work, kept apart from the style book's attributed strings so that a program
// that only writes markup for others to draw (a command-line tool) links none of the text drawing.

namespace qx {

std::string StyleBook::escapeMarkup(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '&':
            escaped += "&amp;";
            break;
        default:
            escaped.push_back(c);
        }
    }
    return escaped;
}

} // namespace qx
