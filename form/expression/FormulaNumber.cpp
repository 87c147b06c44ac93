#include "form/expression/FormulaNumber.h"

#include "form/expression/FormulaRoundingWatch.h"
#include "form/expression/FormulaScanner.h"
#include "form/expression/FormulaText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace FormulaNumber {

namespace {

    // 2^63, the first double above the signed 64-bit range.
    constexpr double integerLimit = 9223372036854775808.0;

    std::string printFormatted(const char* format, double value)
    {
        // The largest double has 309 integer digits, so this always holds the whole text.
        char buffer[400];
        std::snprintf(buffer, sizeof(buffer), format, value);
        return buffer;
    }

    // Long enough for any number a computation prints, short enough for a log line.
    constexpr size_t shownLimit = 40;

} // namespace

std::string shownInMessage(std::string_view text)
{
    if (text.size() <= shownLimit)
        return std::string(text);
    // The cut falls before a character, never inside one.
    size_t cut = shownLimit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut)) + "…(" + std::to_string(text.size()) + " 字节)";
}

double readNumber(std::string_view text)
{
    double value = FormulaText::parseDecimal(text);
    if (!std::isfinite(value))
        FormulaScanner::releasAssert("数值{" + shownInMessage(text) + "}超出数值范围");
    FormulaRoundingWatch::noteRead(text, value);
    return value;
}

void checkFinite(double value, std::string_view computation)
{
    if (std::isfinite(value))
        return;
    std::string subject = computation.empty() ? std::string("计算") : std::string(computation);
    FormulaScanner::releasAssert(subject + (std::isnan(value) ? "的结果不是实数" : "的结果超出数值范围"));
}

std::optional<int64_t> truncatedInteger(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    double truncated = std::trunc(value);
    if (truncated < -integerLimit || truncated >= integerLimit)
        return std::nullopt;
    return static_cast<int64_t>(truncated);
}

std::string printWhole(double value)
{
    checkFinite(value, {});
    std::string text;
    if (std::optional<int64_t> integer = truncatedInteger(value))
        text = std::to_string(*integer);
    else // Whole numbers beyond the 64-bit range keep all their digits.
        text = printFormatted("%.0f", value);
    FormulaRoundingWatch::notePrinted(value, text);
    return text;
}

std::string printOperand(double value)
{
    return FormulaText::plainNumber(value);
}

std::string printResult(double value)
{
    checkFinite(value, {});
    if (value == std::trunc(value))
        return printWhole(value);
    // Six decimals, but no digit the number does not hold: the fewest digits that read back as the
    // number, filled up with zeros to six decimals. Below 2^33 a double is finer than the sixth
    // decimal, so that is what "%f" prints; above it "%f" would print the binary expansion's digits
    // (123456789012345.64 as 123456789012345.640625). A number that needs more than six decimals
    // is rounded to six.
    char buffer[400];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed);
    std::string text;
    if (error == std::errc()) {
        text.assign(buffer, end);
        size_t point = text.find('.');
        size_t decimals = point == std::string::npos ? 0 : text.size() - point - 1;
        if (decimals <= 6)
            text += std::string(6 - decimals, '0');
        else
            text.clear();
    }
    if (text.empty())
        text = printFormatted("%f", value);
    FormulaRoundingWatch::notePrinted(value, text);
    return text;
}

} // namespace FormulaNumber
