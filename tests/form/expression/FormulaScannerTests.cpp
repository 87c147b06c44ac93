/*
 * Follows a formula through the stages of its evaluation, with tables of texts and expected
 * results: cutting into tokens, classifying them and ranking operators, ordering in reverse
 * Polish, and reducing to a value. Two helpers flatten a token sequence into one line, so that a
 * FormulaCase can hold it. The scanning helper turns a FormulaError into text as well; the
 * ordering helper lets it escape, so its table holds formulas that parse.
 */
#include "FormulaTestSupport.h"

#include "form/expression/FormulaEngine.h"
#include "form/expression/FormulaError.h"
#include "form/expression/FormulaScanner.h"

#include <gtest/gtest.h>

namespace {

// The tokens of a text joined by single spaces, or "error: " and the message.
std::string tokensOf(const std::string& text)
{
    std::string joined;
    try {
        FormulaScanner scanner(text);
        // An empty optional marks the end of the text; a bad character is thrown instead, so the
        // two endings can't be confused.
        while (std::optional<FormulaToken> token = scanner.readNode()) {
            if (!joined.empty())
                joined += ' ';
            joined += token->value();
        }
    } catch (const FormulaError& error) {
        // Tokens joined before the failure are dropped: "1+😀" yields "1" and "+" first, yet the
        // outcome is the message alone.
        return "error: " + error.message();
    }
    return joined;
}

// The reverse Polish order of a text; a sign shows before the operand or group it belongs to.
std::string reversePolishOf(const std::string& text)
{
    std::string joined;
    for (const FormulaToken& token : FormulaEngine::parseExpression(text)) {
        if (!joined.empty())
            joined += ' ';
        // No space follows the sign, so "2*-3" shows as "2 -3 *" and a signed operand stays
        // distinct from a subtraction.
        if (token.unitaryNode())
            joined += token.unitaryNode()->value();
        joined += token.value();
    }
    return joined;
}

TEST(FormulaScanner, CutsTextsIntoTokens)
{
    // Blanks inside a number are skipped, so "12 3" reads as 123, but a second gap as in "1 2 3"
    // is an error. A string without its closing quote runs to the end of the text. Error positions
    // count UTF-16 units: in "\"😀\"+x" the quotes take two, the emoji two and the plus one, which
    // puts x at 5.
    const FormulaCase cases[] = {
        { "1+2", "1 + 2" },
        { " 1 +  2 ", "1 + 2" },
        { "12 3", "123" },
        { "1.25*(3-1)", "1.25 * ( 3 - 1 )" },
        { "1>=2<<3>>1<>0", "1 >= 2 << 3 >> 1 <> 0" },
        { "1&&2||3&4|5", "1 && 2 || 3 & 4 | 5" },
        { "!1!=0==1", "! 1 != 0 == 1" },
        { "\"a b\"+\"c\\\"d\"", "\"a b\" + \"c\\\"d\"" },
        { "\"x\"\"y\"", "\"x\" \"y\"" },
        { "\"2015-03-01\">\"unfinished", "\"2015-03-01\" > \"unfinished" },
        { "\"😀\"", "\"😀\"" },
        { "", "" },
        { "1 2 3", "error: 表达式\"{1 2 3}\"在位置({3})上的字符非法!" },
        { "!==1", "error: 表达式\"{!==1}\"在位置({0})上的字符\"{!==}\"非法!" },
        { "1..2", "error: 表达式\"{1..2}\"在位置({0})上的字符\"{1.}\"非法!" },
        { "\"😀\"+x", "error: 表达式\"{\"😀\"+x}\"在位置({5})上的字符\"{x}\"非法!" },
        { "1+😀", "error: 表达式\"{1+😀}\"在位置({2})上的字符\"{😀}\"非法!" },
    };
    for (const FormulaCase& c : cases)
        EXPECT_EQ(tokensOf(c.formula), c.expected) << c.formula;
}

TEST(FormulaScanner, PositionMovesPastEachToken)
{
    FormulaScanner scanner("12 + \"中文\"");
    EXPECT_EQ(scanner.position(), 0u);
    // A blank after a token is read with it, since the token might go on after the blank.
    ASSERT_TRUE(scanner.readNode());
    EXPECT_EQ(scanner.position(), 3u);
    ASSERT_TRUE(scanner.readNode());
    // Unlike the number, the operator leaves the blank after it to the next read.
    EXPECT_EQ(scanner.position(), 4u);
    std::optional<FormulaToken> text = scanner.readNode();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->type(), FormulaToken::String);
    // Five units precede the string, and its two quotes and two characters bring the position to
    // 9; counted in UTF-8 bytes it would be 13.
    EXPECT_EQ(scanner.position(), 9u);
    EXPECT_FALSE(scanner.readNode());
}

TEST(FormulaToken, ClassifiesTexts)
{
    struct Case {
        const char* text;
        int type;
    };
    // A number needs a digit on both sides of its point and no extra leading zero. A quoted text
    // counts as a date when it holds one anywhere, with month and day in two digits.
    const Case cases[] = {
        { "+", FormulaToken::Plus },
        { "<>", FormulaToken::NotEqual },
        { "!=", FormulaToken::NotEqual },
        { "||", FormulaToken::Or },
        { "0", FormulaToken::Number },
        { "-3", FormulaToken::Number },
        { "0.25", FormulaToken::Number },
        { "10.5", FormulaToken::Number },
        { "007", FormulaToken::Illegal },
        { ".5", FormulaToken::Illegal },
        { "5.", FormulaToken::Illegal },
        { "1e5", FormulaToken::Illegal },
        { "\"5\"", FormulaToken::String },
        { "\"2015-03-01\"", FormulaToken::Date },
        { "\"due 2015-03-01\"", FormulaToken::Date },
        { "\"2015-3-1\"", FormulaToken::String },
        { "true", FormulaToken::Illegal },
        { "", FormulaToken::Illegal },
        { "===", FormulaToken::Illegal },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormulaToken::parseNodeType(c.text), c.type) << c.text;

    // Numbers pass as well as the lowercase word, but a quoted number does not.
    EXPECT_TRUE(FormulaToken::isBool("true"));
    EXPECT_TRUE(FormulaToken::isBool("-1.5"));
    EXPECT_FALSE(FormulaToken::isBool("True"));
    EXPECT_FALSE(FormulaToken::isBool("\"1\""));
}

TEST(FormulaToken, PrioritiesFollowTheOperatorTable)
{
    // A higher number binds tighter, and types that are not operators get 0. The order is not that
    // of C++: remainder stands above multiplication, and && shares its level with ||.
    const std::pair<int, int> priorities[] = {
        { FormulaToken::Plus, 5 },
        { FormulaToken::Minus, 5 },
        { FormulaToken::Multiply, 6 },
        { FormulaToken::Divide, 6 },
        { FormulaToken::LeftParenthesis, 9 },
        { FormulaToken::RightParenthesis, 9 },
        { FormulaToken::Remainder, 7 },
        { FormulaToken::Power, 6 },
        { FormulaToken::ShiftLeft, 4 },
        { FormulaToken::ShiftRight, 4 },
        { FormulaToken::BitAnd, 3 },
        { FormulaToken::BitOr, 3 },
        { FormulaToken::And, 1 },
        { FormulaToken::Or, 1 },
        { FormulaToken::Not, 8 },
        { FormulaToken::Equal, 2 },
        { FormulaToken::NotEqual, 2 },
        { FormulaToken::Greater, 2 },
        { FormulaToken::Less, 2 },
        { FormulaToken::GreaterOrEqual, 2 },
        { FormulaToken::LessOrEqual, 2 },
        { 22, 0 },
        { FormulaToken::Number, 0 },
        { FormulaToken::String, 0 },
        { FormulaToken::Date, 0 },
        { FormulaToken::Illegal, 0 },
    };
    for (auto [type, priority] : priorities)
        EXPECT_EQ(FormulaToken::getNodeTypePRI(type), priority) << type;
}

TEST(FormulaEngine, OrdersTokensInReversePolish)
{
    // Equal priorities group from the left, so 2^3^2 is (2^3)^2 = 64, not 512. Remainder goes
    // first in 2*3%2, giving 2*(3%2) = 2. A minus before a group becomes a multiplication by -1
    // after it.
    const FormulaCase cases[] = {
        { "1+2*3", "1 2 3 * +" },
        { "(1+2)*3", "1 2 + 3 *" },
        { "2*3%2", "2 3 2 % *" },
        { "2^3^2", "2 3 ^ 2 ^" },
        { "!1==0", "1 ! 0 ==" },
        { "1&&!0", "1 0 ! &&" },
        { "-5+3", "-5 3 +" },
        { "2*-3", "2 -3 *" },
        { "-(2+3)", "2 3 + -1 *" },
        { "1<2==1", "1 2 < 1 ==" },
        { "", "" },
    };
    for (const FormulaCase& c : cases)
        EXPECT_EQ(reversePolishOf(c.formula), c.expected) << c.formula;
}

TEST(FormulaEngine, ReductionStoresResultsInOperatorTokens)
{
    // Reduction works in the caller's vector: 2*3 gives 6, 1+6 gives 7, and the last token, parsed
    // as the plus, ends up as the number 7. The vector no longer holds the formula afterwards.
    std::vector<FormulaToken> tokens = FormulaEngine::parseExpression("1+2*3");
    EXPECT_EQ(FormulaEngine::textForm(FormulaEngine::calcExpression(tokens)), "7");
    EXPECT_EQ(tokens.back().type(), FormulaToken::Number);
    EXPECT_EQ(tokens.back().getNumeric().asString(), "7");

    std::vector<FormulaToken> empty;
    EXPECT_TRUE(FormulaEngine::calcExpression(empty).isNone());
}

} // namespace
