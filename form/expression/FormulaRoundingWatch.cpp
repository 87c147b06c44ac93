#include "form/expression/FormulaRoundingWatch.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

thread_local FormulaRoundingWatch* currentWatch = nullptr;

// The digits of a plain decimal number without its sign, its leading zeros and the zeros that end
// its fraction, and without a point that ends it: "-007.50" and "7.5" both give "7.5", "0.0" "".
std::string_view significantPart(std::string_view text)
{
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    while (!text.empty() && text.front() == '0')
        text.remove_prefix(1);
    if (text.find('.') != std::string_view::npos) {
        while (!text.empty() && text.back() == '0')
            text.remove_suffix(1);
        if (!text.empty() && text.back() == '.')
            text.remove_suffix(1);
    }
    return text;
}

// The number of decimals of a double's exact decimal expansion: the number of binary places after
// its point, since each of them adds one decimal.
int exactDecimals(double value)
{
    if (value == std::trunc(value))
        return 0;
    int exponent = 0;
    double mantissa = std::frexp(std::fabs(value), &exponent);
    // value = mantissa * 2^exponent with the mantissa in [0.5, 1): its 53 bits as a whole number.
    auto bits = static_cast<uint64_t>(std::ldexp(mantissa, 53));
    int places = 53 - exponent;
    while (places > 0 && !(bits & 1)) {
        bits >>= 1;
        --places;
    }
    return places;
}

} // namespace

FormulaRoundingWatch::FormulaRoundingWatch()
    : m_outer(currentWatch)
{
    currentWatch = this;
}

FormulaRoundingWatch::~FormulaRoundingWatch()
{
    currentWatch = m_outer;
}

bool FormulaRoundingWatch::active()
{
    return currentWatch;
}

bool FormulaRoundingWatch::isExactly(std::string_view text, double value)
{
    if (!std::isfinite(value))
        return false;
    // The exact expansion of a double has at most 1074 decimals after some 308 zeros, or 309
    // integer digits.
    char buffer[1500];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), std::fabs(value), std::chars_format::fixed, exactDecimals(value));
    if (error != std::errc())
        return false;
    bool negativeText = !text.empty() && text.front() == '-';
    std::string_view digits = significantPart(text);
    // A zero is a zero whatever its sign.
    if (digits.empty() || value == 0)
        return digits.empty() && value == 0;
    return negativeText == std::signbit(value) && digits == significantPart(std::string_view(buffer, static_cast<size_t>(end - buffer)));
}

void FormulaRoundingWatch::noteRead(std::string_view text, double value)
{
    if (currentWatch && !isExactly(text, value))
        noteRounded(value);
}

void FormulaRoundingWatch::notePrinted(double value, std::string_view text)
{
    if (currentWatch && !isExactly(text, value))
        noteRounded(value);
}

void FormulaRoundingWatch::noteRounded(double value)
{
    if (!currentWatch)
        return;
    double size = std::isfinite(value) ? std::fabs(value) : HUGE_VAL;
    currentWatch->m_largestRounded = std::max(currentWatch->m_largestRounded, size);
}
