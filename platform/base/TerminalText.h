#pragma once

// Text as a program writes it to a terminal: the log and the command-line tools. A server's names,
// captions and messages may hold anything, terminal control sequences included (a window title,
// colours, a carriage return, an erased line); written raw they drive the user's terminal or split
// a one-line output.

#include <string>
#include <string_view>

namespace qx {

// The text with every control character written as an escape, so that it can neither move the
// cursor, recolour the terminal nor break a line: a line feed, carriage return and tab as "\n", "\r"
// and "\t", the other C0 controls with NUL, DEL and the C1 controls written in UTF-8 as "\xNN". A
// backslash is doubled, so an escape always stands for a control character.
inline std::string terminalText(std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    auto escape = [&](unsigned char byte) {
        shown += "\\x";
        shown += hex[byte >> 4];
        shown += hex[byte & 15];
    };
    for (size_t at = 0; at < text.size(); ++at) {
        auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\\')
            shown += "\\\\";
        else if (byte == '\n')
            shown += "\\n";
        else if (byte == '\r')
            shown += "\\r";
        else if (byte == '\t')
            shown += "\\t";
        else if (byte < 0x20 || byte == 0x7F)
            escape(byte);
        else if (byte == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0x80
            && static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
            escape(byte);
            escape(static_cast<unsigned char>(text[++at]));
        } else
            shown += static_cast<char>(byte);
    }
    return shown;
}

} // namespace qx
