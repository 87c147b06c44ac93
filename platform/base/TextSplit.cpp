/*
 * Cuts a text at each separator in one pass from left to right; the owning form copies the pieces
 * that the view form finds.
 */
#include "platform/base/TextSplit.h"

namespace qx {

std::vector<std::string_view> splitTextViews(std::string_view text, std::string_view separator)
{
    if (separator.empty())
        return { text };
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (true) {
        size_t found = text.find(separator, start);
        if (found == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, found - start));
        // Separators are matched without overlap: "aaa" cut at "aa" gives "" and "a".
        start = found + separator.size();
    }
}

std::vector<std::string> splitText(std::string_view text, std::string_view separator)
{
    auto views = splitTextViews(text, separator);
    return { views.begin(), views.end() };
}

} // namespace qx
