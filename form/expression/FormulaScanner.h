#pragma once

#include "form/expression/FormulaToken.h"

#include <optional>
#include <string>
#include <string_view>

// Cuts one formula text into tokens, front to back. Positions count UTF-16 units, as the
// platform's string indexes do, and appear in the messages of the errors the scanner raises.
class FormulaScanner {
public:
    explicit FormulaScanner(std::string expression);

    const std::string& expression() const { return m_expression; }
    // The index of the next character to read.
    size_t position() const { return m_position; }
    // The length of the formula in UTF-16 units.
    size_t length() const { return m_isASCII ? m_expression.size() : m_text.size(); }

    // The next token, or nothing at the end of the text. Raises FormulaError for a second blank
    // inside one token and for a token that is no operator, number, text or date.
    std::optional<FormulaToken> readNode();

    // Raises FormulaError with the message; every failure of the engine goes through here.
    [[noreturn]] static void releasAssert(std::string message);

private:
    template<typename Char>
    std::optional<FormulaToken> readNodeIn(std::basic_string_view<Char> text);

    std::string m_expression;
    // An ASCII formula, the usual kind, is read in place: its UTF-16 units are its bytes.
    bool m_isASCII { false };
    std::u16string m_text;
    size_t m_position { 0 };
};
