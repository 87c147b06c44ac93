/*
 * Converts server values, records, texts, sizes and dates into one another. The text operations
 * share replacingAll, which applies a table of pairs in order, so the order of a table is part of
 * its meaning. Both size operations read numbers through leadingInteger, which saturates. Input
 * that cannot be converted tends to come back as none, an empty optional or a fallback number, so
 * callers test the result.
 */
#include "foundation/QXCommonUtil.h"

#include "foundation/QXBaseModel.h"
#include "platform/base/Bundle.h"
#include "platform/base/Regex.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

using qx::Value;

namespace {

void replaceAll(std::string& text, std::string_view find, std::string_view replacement)
{
    // An empty search text matches at every position, and the loop below would not end.
    if (find.empty())
        return;
    size_t position = 0;
    while ((position = text.find(find, position)) != std::string::npos) {
        text.replace(position, find.size(), replacement);
        // Steps past the inserted text so that it is not searched again. encodeFieldValueWithValue
        // depends on this: its replacement for a quote contains a quote.
        position += replacement.size();
    }
}

// Each pair works on the result of the pairs before it, so a later pair can also change text that
// an earlier one inserted.
std::string replacingAll(std::string_view text, std::initializer_list<std::pair<std::string_view, std::string_view>> pairs)
{
    std::string result(text);
    for (auto& [find, replacement] : pairs)
        replaceAll(result, find, replacement);
    return result;
}

// The leading integer of a text as number readers take it: white space skipped, an optional sign,
// then decimal digits up to the first other character. Saturates instead of overflowing.
int64_t leadingInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    uint64_t magnitude = 0;
    // The negative side reaches one further, since INT64_MIN has a magnitude one above INT64_MAX.
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        unsigned digit = text[i] - '0';
        // Tests before multiplying, so the product cannot wrap. With a limit of 127 and 12 read so
        // far, digit 7 passes because 120 / 10 is 12, while digit 8 saturates because 119 / 10 is
        // 11.
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (negative)
        return magnitude == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(magnitude);
    return int64_t(magnitude);
}

std::string formatDouble(const char* format, double value)
{
    char buffer[64];
    // snprintf cuts at the buffer's size. The longest text the callers here need, a fraction near
    // the largest float, takes about 43 characters.
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

} // namespace

Value QXCommonUtil::jsonWithData(std::string_view bytes)
{
    Value parsed = Value::fromJSON(bytes);
    // A top level that is a bare number or text is refused even though it is valid JSON.
    if (!parsed.isContainer())
        return {};
    return parsed;
}

Value QXCommonUtil::dictionaryFromModel(const QXBaseModel& model)
{
    return model.dictionary();
}

std::string QXCommonUtil::descriptionForObject(const Value& value)
{
    return value.description();
}

std::string QXCommonUtil::descriptionForObject(const QXBaseModel& model)
{
    std::string text = "\n<" + model.className() + "> Class\n{\n";
    for (auto& field : model.fieldTable().fields()) {
        // The type codes are those of the platform's runtime: an object, a boolean, a double.
        const char* typeCode = field.storage == QXModelFieldTable::Storage::Object ? "@"
            : field.storage == QXModelFieldTable::Storage::Boolean                 ? "B"
                                                                                   : "d";
        Value value = field.get(model);
        // Containers show only their count, so a list of three in a field "items" prints as "items
        // = (@, 3 objects)".
        text += "\t" + field.name + " = (" + typeCode;
        if (value.isNone())
            text += ") null\n";
        else if (value.isContainer())
            text += ", " + std::to_string(value.count()) + " objects)\n";
        else
            text += ") " + value.description() + "\n";
    }
    text += "}\n";
    return text;
}

std::string QXCommonUtil::getLocalizedStringWithKey(std::string_view key)
{
    return qx::Bundle::mainBundle().localizedString(key);
}

std::string QXCommonUtil::unicode2Ansi(std::string_view text)
{
    // Characters outside this table, full-width digits among them, pass through unchanged.
    return replacingAll(text, {
        { "，", "," },
        { "。", "." },
        { "（", "(" },
        { "）", ")" },
        { "＋", "+" },
        { "－", "-" },
        { "【", "[" },
        { "】", "]" },
        { "“", "\"" },
        { "”", "\"" },
        { "‘", "'" },
        { "’", "'" },
    });
}

std::string QXCommonUtil::htmlQxDecode(std::string_view text)
{
    return replacingAll(text, {
        { "@@@", "</" },
        { "_@_*", "/*" },
        { "*_@_", "*/" },
        { "@!@", "/" },
    });
}

std::string QXCommonUtil::htmlDecode(std::string_view text)
{
    // "&amp;" comes after the angle brackets and the quote, so "&amp;lt;" ends as "&lt;" and not
    // as "<".
    return replacingAll(text, {
        { "&gt;", ">" },
        { "&lt;", "<" },
        { "&quot;", "\"" },
        { "&amp;", "&" },
        { "&nbsp;", " " },
    });
}

std::string QXCommonUtil::qxReductionFomulation(std::string_view text)
{
    // The match is the shortest one, so text between two comments is kept. Both patterns are
    // static and are compiled only on the first call.
    static const qx::Regex comment(R"(\/\*(.*?)\*\/)");
    // A tag that holds a character from U+4E00 to U+9FA5 or a square bracket does not match and
    // stays; "<b>" is removed.
    static const qx::Regex tag(R"(<[^\x{4E00}-\x{9FA5}<>\[\]]+>)");
    std::string result = comment.replaceAll(text, "");
    return tag.replaceAll(result, "");
}

Value QXCommonUtil::encodeFieldValueWithValue(const Value& value)
{
    if (!checkNotNull(value))
        return value;
    // A present value comes back as text whatever its type, because its printed form is what gets
    // escaped. The text a:b;c becomes a@col@b@sem@c.
    return Value(replacingAll(value.description(), {
        { ":", "@col@" },
        { ";", "@sem@" },
        { "\"", "\\\"" },
    }));
}

Value QXCommonUtil::decodeFieldValueWithValue(const Value& value)
{
    if (!checkNotNull(value))
        return value;
    return Value(replacingAll(value.description(), {
        { "@col@", ":" },
        { "@sem@", ";" },
        { "\\\"", "\"" },
    }));
}

Value QXCommonUtil::getBestMatchValueForKey(std::string_view key, const Value& dic, std::string_view prefix)
{
    Value value = dic.get(key);
    // The fallback looks for map keys inside the asked key, not the other way round. For
    // "order_price_total", a map with "price" and "order_price" gives the value of "order_price".
    if (value.isNone()) {
        const Value::Entry* best = nullptr;
        for (auto& entry : dic.entries()) {
            // An empty map key would be found inside every key, so it is passed over.
            if (entry.first.empty() || key.find(entry.first) == std::string_view::npos)
                continue;
            // Only a strictly longer key replaces the best one, so among equal lengths the first
            // in the map's order wins.
            if (!best || entry.first.size() > best->first.size())
                best = &entry;
        }
        if (!best)
            return {};
        value = best->second;
    }
    return Value(std::string(prefix) + "(" + value.description() + ")");
}

std::string QXCommonUtil::getFileSizeString(const Value& byteCount)
{
    // A text counts by its leading digits: "2048 bytes" is 2048, and a text without a leading
    // number is 0.
    int64_t n = byteCount.isString() ? leadingInteger(byteCount.asString()) : byteCount.integerValue();
    constexpr double kilo = 1024.0;
    // The unit is chosen before rounding: 1536 gives "1.50KB", and 1048575, one byte short of a
    // megabyte, gives "1024.00KB". Negative counts fall through to plain bytes.
    if (n >= int64_t(1024) * 1024 * 1024)
        return formatDouble("%1.2fGB", double(n) / (kilo * kilo * kilo));
    if (n >= int64_t(1024) * 1024)
        return formatDouble("%1.2fMB", double(n) / (kilo * kilo));
    if (n >= 1024)
        return formatDouble("%1.2fKB", double(n) / kilo);
    return std::to_string(n) + "B";
}

int64_t QXCommonUtil::getFileSizeNumber(std::string_view sizeText)
{
    static constexpr std::pair<char, int64_t> units[] = {
        { 'G', int64_t(1) << 30 },
        { 'M', int64_t(1) << 20 },
        { 'K', int64_t(1) << 10 },
        { 'B', 1 },
    };
    // "B" must come last because "GB", "MB" and "KB" contain it too. "20MB" stops at "M" and gives
    // 20 × 1048576 = 20971520. Only capital letters match; a text with none of them is read as a
    // plain number.
    for (auto [letter, factor] : units) {
        size_t position = sizeText.find(letter);
        if (position == std::string_view::npos)
            continue;
        int64_t count = leadingInteger(sizeText.substr(0, position));
        // Saturate rather than overflow on an absurd count.
        if (count > INT64_MAX / factor)
            return INT64_MAX;
        if (count < INT64_MIN / factor)
            return INT64_MIN;
        return count * factor;
    }
    return leadingInteger(sizeText);
}

std::string QXCommonUtil::getProgress(float total, float currentSize)
{
    float fraction = currentSize / total;
    // A progress over nothing (total 0) is shown as no progress rather than as infinity.
    if (!std::isfinite(fraction))
        fraction = 0;
    // The result is a fraction, not a percentage, and is not capped: 50 of 200 gives "0.25", and
    // 300 of 200 gives "1.50".
    return formatDouble("%.2f", double(fraction));
}

std::optional<qx::Date> QXCommonUtil::dateFromString(std::string_view text, std::string_view format, const std::vector<std::string>& tryFormats)
{
    if (auto date = qx::Date::parse(text, format))
        return date;
    // The first format that parses wins, so the order of the list matters for a text that fits
    // several.
    for (auto& other : tryFormats) {
        if (auto date = qx::Date::parse(text, other))
            return date;
    }
    return std::nullopt;
}

std::optional<std::string> QXCommonUtil::stringFromDate(qx::Date date, std::string_view format, const std::vector<std::string>& tryFormats)
{
    // An empty result counts as a failure of that format, so a returned text is never empty.
    if (std::string text = date.format(format); !text.empty())
        return text;
    for (auto& other : tryFormats) {
        if (std::string text = date.format(other); !text.empty())
            return text;
    }
    return std::nullopt;
}
