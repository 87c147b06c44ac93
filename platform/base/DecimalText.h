#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qx {

// The double a correctly rounded reader (std::from_chars, strtod) gives for a plain decimal, "digits"
// or "digits.digits" with at most 15 digits in all, and nothing for any other text, which the caller
// reads as before. Such a number is a whole number below 2^53 divided by a power of ten up to 10^15;
// both are exact doubles, so the one division rounds correctly. Field values and formula operands are
// mostly such numbers, and this reads them in a fraction of the general reader's time.
inline std::optional<double> shortDecimal(std::string_view text)
{
    static constexpr double powersOfTen[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15 };
    int64_t digits = 0;
    size_t count = 0;
    size_t point = std::string_view::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.' && point == std::string_view::npos && i > 0) {
            point = i;
            continue;
        }
        if (c < '0' || c > '9' || ++count > 15)
            return std::nullopt;
        digits = digits * 10 + (c - '0');
    }
    if (count == 0 || point + 1 == text.size())
        return std::nullopt;
    size_t fraction = point == std::string_view::npos ? 0 : text.size() - point - 1;
    return static_cast<double>(digits) / powersOfTen[fraction];
}

} // namespace qx
