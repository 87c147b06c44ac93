#include "form/expression/FormulaText.h"

#include "platform/base/DecimalText.h"
#include "platform/base/TextEncoding.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace FormulaText {

namespace {

bool isASCII(auto text)
{
    for (auto c : text) {
        if (static_cast<uint32_t>(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

// Formulas are scanned once per computed value, so a long list converts thousands of them per edit:
// text that is plain ASCII reads the same in both forms and is copied character by character.
std::u16string toUTF16(std::string_view text)
{
    if (isASCII(text))
        return std::u16string(text.begin(), text.end());
    // Malformed UTF-8 becomes U+FFFD, so a damaged formula is still scanned and rejected cleanly.
    return qx::TextEncoding::utf8ToUTF16(text);
}

std::string toUTF8(std::u16string_view text)
{
    if (isASCII(text))
        return std::string(text.begin(), text.end());
    return qx::TextEncoding::utf16ToUTF8(text);
}

double parseDecimal(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (std::optional<double> plain = qx::shortDecimal(text))
        return negative ? -*plain : *plain;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too many digits for a double: read it as strtod does, infinity for an overflow.
        std::string copy(text);
        value = std::strtod(copy.c_str(), nullptr);
    }
    return negative ? -value : value;
}

size_t findDatePattern(std::string_view text)
{
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.size() < 10)
        return std::string_view::npos;
    for (size_t i = 0; i + 10 <= text.size(); ++i) {
        if (isDigit(text[i]) && isDigit(text[i + 1]) && isDigit(text[i + 2]) && isDigit(text[i + 3]) && text[i + 4] == '-'
            && isDigit(text[i + 5]) && isDigit(text[i + 6]) && text[i + 7] == '-' && isDigit(text[i + 8]) && isDigit(text[i + 9]))
            return i;
    }
    return std::string_view::npos;
}

std::string plainNumber(double value)
{
    // Whole numbers below 10^15 (most operands) print as their integer without the general path.
    char buffer[1100];
    if (value == std::trunc(value) && std::fabs(value) < 1e15 && !(value == 0 && std::signbit(value))) {
        char* end = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<int64_t>(value)).ptr;
        return std::string(buffer, end);
    }
    // Infinity and not-a-number, which no finished result is, print as printf prints them.
    if (!std::isfinite(value))
        return std::string(buffer, std::to_chars(buffer, buffer + sizeof(buffer), value).ptr);
    // The largest double has 309 integer digits, the smallest some 1070 decimals. A whole number
    // prints all its digits, which it holds exactly; any other the fewest digits that read back as
    // it (0.07 where sixteen digits made 0.07000000000000001).
    bool whole = value == std::trunc(value);
    std::to_chars_result written = whole ? std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 0)
                                         : std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed);
    if (written.ec != std::errc())
        return {};
    return std::string(buffer, written.ptr);
}

std::string textForm(const qx::Value& value)
{
    switch (value.type()) {
    case qx::Value::Type::Boolean:
        return value.asBool() ? "1" : "0";
    case qx::Value::Type::Integer:
        return std::to_string(value.asInteger());
    case qx::Value::Type::Double:
        return plainNumber(value.asDouble());
    case qx::Value::Type::String:
        return value.asString();
    case qx::Value::Type::None:
    case qx::Value::Type::Null:
        return {};
    default:
        return value.description();
    }
}

std::string removeAll(std::string_view text, char removed)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (c != removed)
            result.push_back(c);
    }
    return result;
}

std::string replaceAll(std::string_view text, std::string_view target, std::string_view replacement)
{
    if (target.empty())
        return std::string(text);
    std::string result;
    result.reserve(text.size());
    size_t start = 0;
    while (true) {
        size_t found = text.find(target, start);
        if (found == std::string_view::npos)
            break;
        result.append(text.substr(start, found - start));
        result.append(replacement);
        start = found + target.size();
    }
    result.append(text.substr(start));
    return result;
}

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

size_t count(std::string_view text, char wanted)
{
    size_t result = 0;
    for (char c : text)
        result += c == wanted;
    return result;
}

std::string cleanDateText(std::string_view text)
{
    return replaceAll(removeAll(text, '"'), "@col@", ":");
}

std::string stripOuterQuotes(std::string_view text)
{
    if (!text.empty() && text.front() == '"')
        text.remove_prefix(1);
    if (!text.empty() && text.back() == '"')
        text.remove_suffix(1);
    return std::string(text);
}

} // namespace FormulaText
