#pragma once

#include "platform/base/Value.h"

#include <memory>
#include <string>
#include <string_view>

// One token of a formula: an operator, a parenthesis, a number, a quoted text or a quoted date.
// Tokens live for one evaluation; reducing the reverse Polish list turns each operator token into
// an operand that holds the operator's result.
class FormulaToken {
public:
    // The token codes. A reduced operator takes the code of a number (Number) and keeps its result.
    enum Type : int {
        Illegal = 0,
        Plus = 1,
        Minus = 2,
        Multiply = 3,
        Divide = 4,
        LeftParenthesis = 5,
        RightParenthesis = 6,
        Remainder = 7,
        Power = 8,
        ShiftLeft = 9,
        ShiftRight = 10,
        BitAnd = 11,
        BitOr = 12,
        And = 13,
        Or = 14,
        Not = 15,
        Equal = 16,
        NotEqual = 17,
        Greater = 18,
        Less = 19,
        GreaterOrEqual = 20,
        LessOrEqual = 21,
        Number = 23,
        String = 24,
        Date = 25,
    };

    // initWithValue: the type and priority follow from the text.
    explicit FormulaToken(std::string value);

    const std::string& value() const { return m_value; }
    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    int pri() const { return m_pri; }

    // The sign ("+" or "-") that stood before an operand; only a number uses it.
    const std::shared_ptr<const FormulaToken>& unitaryNode() const { return m_unitaryNode; }
    void setUnitaryNode(std::shared_ptr<const FormulaToken> node) { m_unitaryNode = std::move(node); }

    // The operand's value: a number token's number (negated by a "-" sign), a string or date token's
    // text with its quotes, or the result stored in a reduced operator.
    qx::Value getNumeric() const;
    void setNumeric(qx::Value numeric)
    {
        m_numeric = std::move(numeric);
        m_hasNumeric = true;
    }

    bool isOperand() const { return m_type == Number || m_type == String || m_type == Date; }

    static int parseNodeType(std::string_view);
    // The binding strength of a code: higher binds tighter; 0 outside the operator codes.
    static int getNodeTypePRI(int type);

    // "^[+-]?(0|[1-9]\d*|[1-9]\d*\.\d+|0\.\d+)$": 007, .5, 5. and 1e5 are not numbers.
    static bool isNumerics(std::string_view);
    static bool isBool(std::string_view);
    static bool isString(std::string_view);
    // Whether "\d{4}-\d{2}-\d{2}" occurs anywhere in the text.
    static bool isDatetime(std::string_view);

    static bool isWhileSpace(char32_t);
    // Characters that a longer token may continue from.
    static bool needMoreOperator(char32_t);
    // Whether the next character may extend a token whose last character is the first.
    static bool isCongener(char32_t last, char32_t next);
    static bool isUnitaryNode(int type) { return type == Plus || type == Minus; }

private:
    std::string m_value;
    int m_type { Illegal };
    int m_pri { 0 };
    bool m_hasNumeric { false };
    qx::Value m_numeric;
    std::shared_ptr<const FormulaToken> m_unitaryNode;
};
