/*
 * Classifies a token's text as an operator, number, date, text or Illegal, and gives it a priority
 * and a value. The constructor derives type and priority once from the text; getNumeric() turns
 * operands into values on request. The character rules at the end serve the scanner while it still
 * gathers the text, so they and parseNodeType() must agree on the operators and numbers that
 * exist.
 */
#include "form/expression/FormulaToken.h"

#include "form/expression/FormulaNumber.h"
#include "form/expression/FormulaText.h"

#include <array>
#include <utility>

namespace {

struct OperatorText {
    std::string_view text;
    int type;
};

// A new row needs a larger size here, and one longer than two characters also a wider length check
// in parseNodeType().
constexpr std::array<OperatorText, 22> operatorTexts { {
    { "+", FormulaToken::Plus },
    { "-", FormulaToken::Minus },
    { "*", FormulaToken::Multiply },
    { "/", FormulaToken::Divide },
    { "(", FormulaToken::LeftParenthesis },
    { ")", FormulaToken::RightParenthesis },
    { "%", FormulaToken::Remainder },
    { "^", FormulaToken::Power },
    { "<<", FormulaToken::ShiftLeft },
    { ">>", FormulaToken::ShiftRight },
    { "&", FormulaToken::BitAnd },
    { "|", FormulaToken::BitOr },
    { "&&", FormulaToken::And },
    { "||", FormulaToken::Or },
    { "!", FormulaToken::Not },
    { "==", FormulaToken::Equal },
    { "!=", FormulaToken::NotEqual },
    { "<>", FormulaToken::NotEqual },
    { ">", FormulaToken::Greater },
    { "<", FormulaToken::Less },
    { ">=", FormulaToken::GreaterOrEqual },
    { "<=", FormulaToken::LessOrEqual },
} };

bool isDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// The type is parsed from m_value after the move and the priority from m_type, so the class must
// declare these three members in this order.
FormulaToken::FormulaToken(std::string value)
    : m_value(std::move(value))
    , m_type(parseNodeType(m_value))
    , m_pri(getNodeTypePRI(m_type))
{
}

qx::Value FormulaToken::getNumeric() const
{
    // A stored value is returned as it is; the unary minus below applies only to a number read
    // from the text.
    if (m_hasNumeric)
        return m_numeric;
    switch (m_type) {
    case Number: {
        double number = FormulaNumber::readNumber(m_value);
        if (m_unitaryNode && m_unitaryNode->type() == Minus)
            number = -number;
        return qx::Value(number);
    }
    case String:
    case Date:
        return qx::Value(m_value);
    default:
        return {};
    }
}

int FormulaToken::parseNodeType(std::string_view text)
{
    if (text.empty())
        return Illegal;
    if (text.size() <= 2) {
        for (const OperatorText& entry : operatorTexts) {
            if (entry.text == text)
                return entry.type;
        }
    }
    if (isNumerics(text))
        return Number;
    // Dates are tried before texts because the pattern may stand anywhere: "2024-01-31" with its
    // quotes is a Date, and would be a String in the reverse order.
    if (isDatetime(text))
        return Date;
    if (isString(text))
        return String;
    return Illegal;
}

// Operator priorities run from 1 for && and || up to 9 for parentheses. % stands above * and /,
// while ^ shares their level. Operands and Illegal get 0.
int FormulaToken::getNodeTypePRI(int type)
{
    switch (type) {
    case Plus:
    case Minus:
        return 5;
    case Multiply:
    case Divide:
    case Power:
        return 6;
    case LeftParenthesis:
    case RightParenthesis:
        return 9;
    case Remainder:
        return 7;
    case ShiftLeft:
    case ShiftRight:
        return 4;
    case BitAnd:
    case BitOr:
        return 3;
    case And:
    case Or:
        return 1;
    case Not:
        return 8;
    case Equal:
    case NotEqual:
    case Greater:
    case Less:
    case GreaterOrEqual:
    case LessOrEqual:
        return 2;
    default:
        return 0;
    }
}

// Accepts "0", "-3" and "0.5". "007" fails after its first zero, and "5." and ".5" fail for want
// of digits on one side of the point.
bool FormulaToken::isNumerics(std::string_view text)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (i >= text.size() || !isDigit(static_cast<unsigned char>(text[i])))
        return false;
    // A leading zero must stand alone or start a fraction.
    if (text[i] == '0') {
        ++i;
    } else {
        while (i < text.size() && isDigit(static_cast<unsigned char>(text[i])))
            ++i;
    }
    if (i == text.size())
        return true;
    if (text[i] != '.')
        return false;
    ++i;
    size_t fractionStart = i;
    while (i < text.size() && isDigit(static_cast<unsigned char>(text[i])))
        ++i;
    return i > fractionStart && i == text.size();
}

bool FormulaToken::isBool(std::string_view text)
{
    return isNumerics(text) || text == "true" || text == "false";
}

bool FormulaToken::isString(std::string_view text)
{
    return text.find('"') != std::string_view::npos;
}

bool FormulaToken::isDatetime(std::string_view text)
{
    return FormulaText::findDatePattern(text) != std::string_view::npos;
}

bool FormulaToken::isWhileSpace(char32_t c)
{
    return c == ' ' || c == '\t';
}

// Tells whether a token may go on after c. Digits and the point belong here so that "1.25" stays
// one token.
bool FormulaToken::needMoreOperator(char32_t c)
{
    switch (c) {
    case '!':
    case '&':
    case '.':
    case '<':
    case '=':
    case '>':
    case '|':
        return true;
    default:
        return isDigit(c);
    }
}

// Judges one pair of characters only, so a run can outgrow the operators: "<<=" is joined whole
// and then classed Illegal, whereas "!!" is cut into two tokens.
bool FormulaToken::isCongener(char32_t last, char32_t next)
{
    if (last == '(' || last == ')' || next == '(' || next == ')')
        return false;
    switch (last) {
    case '!':
    case '=':
        return next == '=';
    case '&':
        return next == '&';
    case '|':
        return next == '|';
    case '<':
        return next == '<' || next == '=' || next == '>';
    case '>':
        return next == '=' || next == '>';
    case '.':
        return isDigit(next);
    default:
        if (isDigit(last))
            return isDigit(next) || next == '.';
        return !isDigit(next);
    }
}
