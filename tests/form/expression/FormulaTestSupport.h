#pragma once

#include <ostream>
#include <string>

// What a formula gives, as one comparable text: the text form of its result, or "error: " and the
// message of the FormulaError it raised. Tables of cases compare against it.
std::string outcomeOf(const std::string& formula);

// One row of a table of formulas and what they give.
struct FormulaCase {
    const char* formula;
    const char* expected;
};

inline std::ostream& operator<<(std::ostream& stream, const FormulaCase& formulaCase)
{
    return stream << formulaCase.formula;
}
