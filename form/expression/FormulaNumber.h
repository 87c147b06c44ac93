#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How the evaluator reads the numbers a formula writes and prints the numbers that operators and
// functions produce. No number the evaluator hands on is infinite or not a number: where one would
// arise, FormulaError says why.
namespace FormulaNumber {

// The value of a number as a formula writes it (a text FormulaToken::isNumerics accepts). Raises
// FormulaError naming the number when it lies beyond the doubles' range.
double readNumber(std::string_view);
// Raises FormulaError when the value is not finite, naming the computation that gave it (an
// overflow, or a root of a negative number, which has no real value).
void checkFinite(double, std::string_view computation);
// An arithmetic result: a whole number in plain digits, any other number with six decimals and
// no digit the number does not hold (its fewest digits that read back as it, filled up with
// zeros, or rounded to six decimals where it needs more). Raises FormulaError for a result that is
// not finite, which no later step could read back.
std::string printResult(double);
// A whole number in plain digits; raises FormulaError when the number is not finite.
std::string printWhole(double);
// The number cut toward zero, when it fits a signed 64-bit integer.
std::optional<int64_t> truncatedInteger(double);
// The text an operator reads from a number: its text form (FormulaText::plainNumber), which is in
// plain digits and reads back as the same number, so that a literal of any length up to the
// doubles' range stays a number inside an expression and keeps every digit a double holds of it.
std::string printOperand(double);
// A text as a message shows it: a long one (a number of thousands of digits) is cut short.
std::string shownInMessage(std::string_view);

} // namespace FormulaNumber
