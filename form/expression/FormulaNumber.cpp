#include "form/expression/FormulaNumber.h"

#include "form/expression/FormulaScanner.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace FormulaNumber {

namespace {

// 2^63, the first double above the signed 64-bit range.
constexpr double integerLimit = 9223372036854775808.0;

std::string printFormatted(const char* format, double value)
{
    int length = std::snprintf(nullptr, 0, format, value);
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::snprintf(buffer.data(), buffer.size(), format, value);
    return std::string(buffer.data(), static_cast<size_t>(length));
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
