#include "form/expression/FormulaNumber.h"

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
    if (std::optional<int64_t> integer = truncatedInteger(value))
        return std::to_string(*integer);
    // Whole numbers beyond the 64-bit range keep all their digits.
    return printFormatted("%.0f", value);
}

std::string printOperand(double value)
{
    std::string text = FormulaText::formatNumber(value);
    if (!std::isfinite(value) || text.find('e') == std::string::npos)
        return text;
    // The number the exponent form stands for, written out in the fewest plain digits that read
    // back as it: 1e+16 as 10000000000000000, 1e-20 as 0.00000000000000000001.
    double shown = FormulaText::parseDecimal(text);
    // The longest such text, that of the smallest subnormal number, has some 330 characters.
    char buffer[400];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), shown, std::chars_format::fixed);
    if (error != std::errc())
        return text;
    return std::string(buffer, end);
}

std::string printResult(double value)
{
    checkFinite(value, {});
    if (value == std::trunc(value))
        return printWhole(value);
    return printFormatted("%f", value);
}

} // namespace FormulaNumber
