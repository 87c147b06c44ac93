/*
 * Builds "tel:", "sms:" and "mailto:" links from server values. A value passes through
 * trimmedText, which turns anything unusable into an empty string, and an empty result ends as
 * nullopt. What remains is percent-escaped and put behind the scheme, and the two number links
 * share one path that also drops the blanks inside the number.
 */
#include "foundation/QXContactLinks.h"

#include "foundation/QXCommonUtil.h"

#include <string_view>

namespace {

bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The text of a server value with the blanks around it removed; empty for anything absent.
std::string trimmedText(const qx::Value& value)
{
    // A number arrives either as text or as a numeric value, which is read through its
    // description; a value of another type counts as absent.
    if (!QXCommonUtil::checkNotNull(value) || !(value.isString() || value.isNumber()))
        return {};
    std::string text = value.isString() ? value.stringValue() : value.description();
    size_t first = 0;
    while (first < text.size() && isBlank(static_cast<unsigned char>(text[first])))
        ++first;
    size_t last = text.size();
    while (last > first && isBlank(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

// Letters, digits and the ASCII characters in kept pass through; any other byte becomes "%" and
// two hex digits, so a "," (0x2C) turns into "%2C" and a two-byte UTF-8 letter into two such
// groups.
std::string escaped(std::string_view text, std::string_view kept)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string result;
    // The bytes must be unsigned: with a signed char, c >> 4 could be negative for bytes from 0x80
    // up and index outside hex.
    for (unsigned char c : text) {
        bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (plain || (c < 0x80 && kept.find(static_cast<char>(c)) != std::string_view::npos)) {
            result += static_cast<char>(c);
            continue;
        }
        result += '%';
        result += hex[c >> 4];
        result += hex[c & 15];
    }
    return result;
}

std::optional<std::string> numberLink(std::string_view scheme, const qx::Value& phoneNumber)
{
    std::string number;
    for (char c : trimmedText(phoneNumber)) {
        if (!isBlank(static_cast<unsigned char>(c)))
            number += c;
    }
    // This has to be tested before the scheme is added, since afterwards a link without a number
    // would no longer be empty.
    if (number.empty())
        return std::nullopt;
    return std::string(scheme) + escaped(number, "+-.");
}

} // namespace

std::optional<std::string> QXContactLinks::telephoneLink(const qx::Value& phoneNumber)
{
    return numberLink("tel:", phoneNumber);
}

std::optional<std::string> QXContactLinks::textMessageLink(const qx::Value& phoneNumber)
{
    return numberLink("sms:", phoneNumber);
}

std::optional<std::string> QXContactLinks::mailLink(const qx::Value& eMailAddress)
{
    std::string address = trimmedText(eMailAddress);
    if (address.empty())
        return std::nullopt;
    return "mailto:" + escaped(address, "@-._~+");
}
