#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

namespace testtext {

// A text made of its pieces in order, each text appended as it is and each whole number in decimal:
// joinedText("k", 7) is "k7". Tests build their names and values with it rather than with
// "k" + std::to_string(7): a literal put before a temporary string inserts at the temporary's front,
// where g++ 12 at -O3 reports an overlapping copy that its own inlining makes up (-Wrestrict), so a
// release tree with its tests would stop on warnings that are no fault. Appending never meets it, as
// the product's sources build their texts.
template <typename... Pieces>
std::string joinedText(const Pieces&... pieces)
{
    std::string text;
    auto append = [&text](const auto& piece) {
        using Piece = std::remove_cvref_t<decltype(piece)>;
        if constexpr (std::integral<Piece> && !std::same_as<Piece, char>)
            text += std::to_string(piece);
        else if constexpr (std::same_as<Piece, char>)
            text += piece;
        else
            text += std::string_view(piece);
    };
    (append(pieces), ...);
    return text;
}

}
