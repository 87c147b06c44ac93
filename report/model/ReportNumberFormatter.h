#pragma once

#include <string>

// Formats report numbers with ICU (in the module that UnicodeServices loads) in the device locale: a
// fixed number of fraction digits, at least one integer digit, rounding half to even, and the
// locale's grouping when asked for.
class ReportNumberFormatter {
public:
    ReportNumberFormatter() = delete;

    static std::string format(double number, int fractionDigits, bool grouping);
};
