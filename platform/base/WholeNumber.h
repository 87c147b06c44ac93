#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>
#include <system_error>

namespace qx {

// The whole number a text of decimal digits says (a minus sign first where the type is signed), when
// it lies from `least` to `most`; nothing for any other text: an empty one, one with a plus sign,
// a blank or anything else before or after the digits ("1x", " 1"), a fraction, or a number outside
// the range or past what the type holds. Command lines read their numbers with it, so that a
// mistyped number is refused rather than read as its first digits or as nought.
template <std::integral Integer>
std::optional<Integer> wholeNumber(std::string_view text, Integer least, Integer most)
{
    Integer number {};
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || error != std::errc() || stop != end || number < least || number > most)
        return std::nullopt;
    return number;
}

} // namespace qx
