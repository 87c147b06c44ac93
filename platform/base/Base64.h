#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qx {

// Standard Base64 (the RFC 4648 alphabet with "=" padding). Bytes are carried in std::string.
class Base64 {
public:
    // One line, no line breaks.
    static std::string encode(std::string_view bytes);
    // The decoded bytes, or nothing when the text is not Base64: a character outside the alphabet,
    // wrong padding or a truncated last group. White space between groups is skipped, as texts
    // wrapped by other systems carry it.
    static std::optional<std::string> decode(std::string_view text);
};

} // namespace qx
