/*
 * Turns text into something a page script can hold inside a quoted string. quoted puts single
 * quotes around what escape returns, and escape makes one pass that copies plain stretches whole
 * and rewrites the few marked bytes. For example, quoted turns it's into 'it@#@s'.
 */
#include "foundation/QXJavaScriptString.h"

#include <array>

std::string QXJavaScriptString::escape(std::string_view text)
{
    // Page answers run to megabytes, so the characters that need no escape are copied in runs.
    static constexpr auto needsEscape = [] {
        // The byte E2 starts many characters besides the two line separators, so a marked byte is
        // only a candidate: the switch decides whether it changes.
        std::array<bool, 256> table {};
        for (unsigned char c : std::string_view("\\\"'\r\n<\xE2"))
            table[c] = true;
        return table;
    }();
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 8);
    size_t i = 0;
    while (i < text.size()) {
        size_t next = i;
        while (next < text.size() && !needsEscape[static_cast<unsigned char>(text[next])])
            ++next;
        out.append(text.substr(i, next - i));
        i = next;
        if (i == text.size())
            break;
        char c = text[i];
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\'':
            out += "@#@";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '<':
            // Both characters are consumed here, one by this extra step and one by the step that
            // ends the loop; a lone < is copied unchanged.
            if (i + 1 < text.size() && text[i + 1] == '/') {
                out += "<\\/";
                ++i;
            } else
                out += c;
            break;
        default:
            // U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8.
            if (i + 2 < text.size() && text[i + 1] == '\x80' && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
                out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
                i += 2;
            } else
                out += c;
        }
        ++i;
    }
    return out;
}

std::string QXJavaScriptString::quoted(std::string_view text)
{
    std::string out(1, '\'');
    out += escape(text);
    out += '\'';
    return out;
}
