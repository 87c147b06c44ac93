#pragma once

#include <cstdint>
#include <optional>
#include <string>

// How the evaluator prints the numbers that operators and functions produce.
namespace FormulaNumber {

// An arithmetic result: a whole number in plain digits, any other number with six decimals.
// Raises FormulaError for a result that is not finite (an overflow, a root of a negative number),
// which no later step could read back as a number.
std::string printResult(double);
// A whole number in plain digits; raises FormulaError when the number is not finite.
std::string printWhole(double);
// The number cut toward zero, when it fits a signed 64-bit integer.
std::optional<int64_t> truncatedInteger(double);

} // namespace FormulaNumber
