#include "form/expression/FormulaNumber.h"

#include "form/expression/FormulaScanner.h"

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

} // namespace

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
    if (!std::isfinite(value))
        FormulaScanner::releasAssert();
    if (std::optional<int64_t> integer = truncatedInteger(value))
        return std::to_string(*integer);
    // Whole numbers beyond the 64-bit range keep all their digits.
    return printFormatted("%.0f", value);
}

std::string printResult(double value)
{
    if (!std::isfinite(value))
        FormulaScanner::releasAssert();
    if (value == std::trunc(value))
        return printWhole(value);
    return printFormatted("%f", value);
}

} // namespace FormulaNumber
