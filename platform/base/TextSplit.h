#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qx {

// The pieces of a text between its separators, empty pieces kept, so that the pieces joined again
// with the separator give the text back: "a,,b" gives "a", "", "b", and "" gives one empty piece.
// An empty separator gives the whole text as one piece. The views point into the text.
std::vector<std::string_view> splitTextViews(std::string_view text, std::string_view separator);
std::vector<std::string> splitText(std::string_view text, std::string_view separator);

} // namespace qx
