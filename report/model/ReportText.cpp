/*
 * Scans and rewrites the texts of report conditions and values. The two condition scanners walk
 * the text once and keep a flag for being inside a double-quoted literal, which a quote flips
 * unless a backslash stands right before it; formulaLiteral writes quotes in that same escaped
 * form. The remaining helpers deal with the text markers of null values, and cleanedText and
 * formulaLiteral both build on replacingAll.
 */
#include "report/model/ReportText.h"

#include "foundation/QXCommonUtil.h"

// An inline macro that calls nothing of ICU's libraries.
#include <unicode/utf8.h>

namespace {

// Unicode's White_Space property, which no version since 6.3 has changed: asking ICU would load it
// for the few characters a condition is stripped of.
bool isWhiteSpace(UChar32 c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A)
        || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

} // namespace

std::string ReportText::replacingAll(std::string_view text, std::string_view part, std::string_view with)
{
    // An empty part would be found at every position without moving it on, and the loop would not
    // end.
    if (part.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t position = 0;
    while (true) {
        size_t found = text.find(part, position);
        if (found == std::string_view::npos) {
            out.append(text.substr(position));
            return out;
        }
        out.append(text.substr(position, found - position));
        out.append(with);
        // The search goes on behind the part in the source, so the replacement is not searched
        // itself. formulaLiteral needs this, as its replacement contains the quote it looks for.
        position = found + part.size();
    }
}

std::string ReportText::removingWhiteSpaceOutsideQuotes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool inLiteral = false;
    int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        int32_t start = i;
        UChar32 c;
        // Moves i past a whole character, since white space such as U+3000 takes several bytes.
        // Ill-formed bytes give a negative c and are copied as they are.
        U8_NEXT(text.data(), i, length, c);
        if (c == '"' && (start == 0 || text[start - 1] != '\\'))
            inLiteral = !inLiteral;
        if (!inLiteral && c >= 0 && isWhiteSpace(c))
            continue;
        out.append(text.substr(start, i - start));
    }
    return out;
}

std::string ReportText::replacingValueToken(std::string_view condition, std::string_view operand)
{
    auto isNameCharacter = [](char c) {
        // Bytes from 0x80 up belong to non-ASCII characters, so a "v" next to a Chinese character
        // is part of a name.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
    };
    std::string out;
    out.reserve(condition.size() + operand.size());
    bool inLiteral = false;
    for (size_t i = 0; i < condition.size(); ++i) {
        char c = condition[i];
        if (c == '"' && (i == 0 || condition[i - 1] != '\\'))
            inLiteral = !inLiteral;
        // With the operand 7, v>5 && value<3 && "v" becomes 7>5 && value<3 && "v". The neighbours
        // are read from the condition and not from the output, so an operand containing "v" is not
        // replaced again.
        if (!inLiteral && c == 'v' && (i == 0 || !isNameCharacter(condition[i - 1]))
            && (i + 1 == condition.size() || !isNameCharacter(condition[i + 1]))) {
            out.append(operand);
            continue;
        }
        out += c;
    }
    return out;
}

std::string ReportText::formulaLiteral(std::string_view text)
{
    return replacingAll(text, "\"", "\\\"");
}

std::string ReportText::cleanedText(const qx::Value& value)
{
    std::string text = value.isString() ? value.asString() : value.description();
    // Both markers contain "null", so most texts leave here. A bare "null" goes on but is kept.
    if (text.find("null") == std::string::npos)
        return text;
    return replacingAll(replacingAll(text, "<null>", ""), "(null)", "");
}

bool ReportText::isPresent(const qx::Value& value)
{
    if (!QXCommonUtil::checkNotNull(value))
        return false;
    // The markers count only as the whole text: "x(null)" is present, though cleanedText would
    // shorten it.
    return !value.isString() || (value.asString() != "(null)" && value.asString() != "<null>");
}
