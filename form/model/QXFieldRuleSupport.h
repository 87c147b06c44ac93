#pragma once

// Small text helpers shared by the files of the field rules.

#include "foundation/QXCommonUtil.h"
#include "platform/base/Value.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace QXFieldRuleSupport {

// A number with a fixed count of fraction digits, as printf's "%.*f" writes it (std::to_chars with
// a precision writes the same text); the rules format a number for every line of a list, and this
// costs a fraction of the formatted print.
inline std::string fixedText(double number, int digits)
{
    // A whole number below 10^15 (most computed values) is its digits and as many zeros after the
    // point, which is what the formatted print writes; a negative zero keeps its sign below.
    if (number == std::trunc(number) && std::fabs(number) < 1e15 && !(number == 0 && std::signbit(number)) && digits >= 0 && digits <= 32) {
        char whole[48];
        char* end = std::to_chars(whole, whole + sizeof(whole), static_cast<int64_t>(number)).ptr;
        std::string text(whole, end);
        if (digits > 0) {
            text.push_back('.');
            text.append(static_cast<size_t>(digits), '0');
        }
        return text;
    }
    char buffer[400];
    auto written = std::to_chars(buffer, buffer + sizeof(buffer), number, std::chars_format::fixed, digits);
    if (written.ec != std::errc())
        return "0";
    return std::string(buffer, written.ptr);
}

// The parts between the separators, empty ones included; an empty separator gives the text whole.
inline std::vector<std::string> split(const std::string& text, std::string_view separator)
{
    std::vector<std::string> parts;
    if (separator.empty())
        return { text };
    size_t start = 0;
    while (true) {
        auto found = text.find(separator, start);
        parts.push_back(text.substr(start, found == std::string::npos ? std::string::npos : found - start));
        if (found == std::string::npos)
            return parts;
        start = found + separator.size();
    }
}

inline std::vector<std::string> split(const std::string& text, char separator)
{
    return split(text, std::string_view(&separator, 1));
}

// Built into a new string rather than replaced in place: g++ 12 at -O3 reports an overlapping copy
// inside std::string::replace that its inlining makes up (-Wrestrict), and a new string copies each
// byte once.
inline std::string replaceAll(const std::string& text, std::string_view what, std::string_view with)
{
    if (what.empty())
        return text;
    std::string result;
    result.reserve(text.size());
    size_t from = 0;
    for (size_t found = text.find(what); found != std::string::npos; found = text.find(what, from)) {
        result.append(text, from, found - from);
        result.append(with);
        from = found + what.size();
    }
    result.append(text, from);
    return result;
}

// The entries a rule table lists under a field id, or an empty list.
inline qx::Value entriesFor(const qx::Value& table, const std::string& id)
{
    qx::Value list = table.isDictionary() ? table.get(id) : qx::Value();
    return list.isArray() ? list : qx::Value::array();
}

// A code of the definition: its integer value, or `absent` when it is missing or null.
inline int codeOf(const qx::Value& value, int absent = -1)
{
    return QXCommonUtil::checkNotNull(value) ? value.intValue() : absent;
}

// An appearance mode: a number, or a text that writes a whole number and nothing else; -1 for
// anything else, which leaves the field's appearance unchanged (a text such as "hide" must not read
// as mode 0, which shows the field).
inline int appearanceModeOf(const qx::Value& value)
{
    if (value.isInteger() || value.isDouble())
        return value.intValue();
    if (!value.isString())
        return -1;
    const std::string& text = value.stringValue();
    size_t start = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    if (start == text.size() || text.size() - start > 9)
        return -1;
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
    }
    return value.intValue();
}

// A field value as a text literal of a formula or condition: encoded, between double quotes.
// Appended piece by piece, since g++ 12 at -O3 warns falsely about the overlap of a concatenation.
inline std::string quotedFieldValue(const qx::Value& value)
{
    std::string text = QXCommonUtil::encodeFieldValueWithValue(value).description();
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.push_back('"');
    quoted.append(text);
    quoted.push_back('"');
    return quoted;
}

} // namespace QXFieldRuleSupport
