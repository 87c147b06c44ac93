#pragma once

#include "platform/base/Value.h"

#include <string>
#include <string_view>

// Text helpers shared by the formula scanner, the evaluator and the built-in functions. Formulas
// are UTF-8 text; the scanner walks them in UTF-16 units so that the positions in its messages are
// the platform's string indexes.
namespace FormulaText {

std::u16string toUTF16(std::string_view);
std::string toUTF8(std::u16string_view);

// The value of a text that FormulaToken::isNumerics accepts.
double parseDecimal(std::string_view);

// The byte offset of the first "dddd-dd-dd" (ASCII digits), or npos.
size_t findDatePattern(std::string_view);

// The text form of an operand or result: a number as plainNumber() writes it, a boolean as "1" or
// "0", a text unchanged, and nothing as the empty text.
std::string textForm(const qx::Value&);
// A number in plain digits that read back as the same number: a whole number's integer digits (1e+16
// is 10000000000000000), any other number's fewest digits that read back as it (0.07, 99.99;
// 123456789012345.64 keeps its 17 digits, 1e-20 is 0.00000000000000000001). A number that is not
// finite prints as printf prints it ("inf", "-inf", "nan").
std::string plainNumber(double);

std::string removeAll(std::string_view text, char);
std::string replaceAll(std::string_view text, std::string_view target, std::string_view replacement);
bool contains(std::string_view text, std::string_view part);
size_t count(std::string_view text, char);
// A date as it stands in a formula: without quotes, and with "@col@" read as ":", since callers
// escape the colons of the values they write into formulas.
std::string cleanDateText(std::string_view);
// The text without one leading and one trailing double quote, where they stand.
std::string stripOuterQuotes(std::string_view);

} // namespace FormulaText
