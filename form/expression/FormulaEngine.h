#pragma once

#include "form/expression/FormulaToken.h"
#include "platform/base/Value.h"

#include <string>
#include <string_view>
#include <vector>

// Evaluates the formula language of field formulas, appearance conditions, sub-form filters and
// report condition styles. Callers have already put field values in place of references, so a
// formula holds only numbers, quoted texts and dates, operators, parentheses, the ternary "?" ":",
// calls of the built-in functions and the text tests ".contains" and ".unContains".
//
// The engine keeps no state, so every operation may run on any thread. A malformed formula raises
// FormulaError, which every caller catches.
class FormulaEngine {
public:
    // The result is a number, a boolean or a text; an empty formula (or one of blanks) gives none.
    static qx::Value eval(std::string_view formula);
    static qx::Value eval(const std::string& formula) { return eval(std::string_view(formula)); }
    // No text (a null pointer) gives no result.
    static qx::Value eval(const char* formula) { return formula ? eval(std::string_view(formula)) : qx::Value(); }
    // A formula given as a value: none and null give no result; anything else is read as its text.
    static qx::Value eval(const qx::Value& formula);
    // A condition, "?", a then-part, ":" and an else-part.
    static qx::Value evalThreeOperand(std::string_view formula);

    // The tokens in reverse Polish order; an empty text gives an empty list.
    static std::vector<FormulaToken> parseExpression(std::string_view formula);
    // Reduces the list to one value, rewriting it on the way; an empty list gives none.
    static qx::Value calcExpression(std::vector<FormulaToken>&);
    // One operator applied to its operands in formula order (one for "!", two otherwise).
    static qx::Value calculate(int type, const std::vector<qx::Value>& operands);
    // The same with the first and the last operand read where they stand (the same value for "!").
    static qx::Value calculate(int type, const qx::Value& first, const qx::Value& last);

    // The truth of an operand's text form; raises unless the text is a number, "true" or "false".
    static bool convertToBool(std::string_view);
    // The number of a text without its quotes; raises unless it is a plain decimal number.
    static double convertToDecimal(std::string_view);

    // How callers read a result: the text form ("1" or "0" for a boolean), and the truth (a number
    // is true when it is not 0, a text when it reads as true).
    static std::string textForm(const qx::Value&);
    static bool truthOf(const qx::Value&);

    // The built-in functions. Each takes the argument text of one call and gives the text that
    // stands in the formula in place of the call.
    static std::string dateDiff(std::string_view);
    static std::string getYear(std::string_view);
    static std::string getQuarter(std::string_view);
    static std::string getLocaleQuarter(std::string_view);
    static std::string getMonth(std::string_view);
    static std::string getLocalMonth(std::string_view);
    static std::string getDay(std::string_view);
    static std::string getLocalDay(std::string_view);
    static std::string getWeek(std::string_view);
    static std::string getLocaleWeek(std::string_view);
    static std::string getDayOfWeek(std::string_view);
    static std::string getLocaleDayOfWeek(std::string_view);
    static std::string getLocalMoney(std::string_view);
    static std::string getRoundValue(std::string_view);
    static std::string getCeilValue(std::string_view);
    // The text tests take the whole call text, such as "abc".contains("b").
    static bool checkStringContains(std::string_view);
    static bool checkStringUnContains(std::string_view);

private:
    // The text that a ternary formula goes on with: its then-part or its else-part.
    static std::string chooseBranch(std::string_view formula);
    // One rewriting step of eval: the calls of one kind (DateDiff, the other built-in functions, the
    // text tests) put in place by their results; false when the text holds no call to rewrite.
    static bool rewriteCalls(std::string&);
    // Each rewriting step of eval; false when the text holds no call the step can rewrite.
    static bool rewriteDateDiff(std::string&);
    static bool rewriteFunctionCalls(std::string&);
    static bool rewriteTextTests(std::string&, bool unContains);
};
