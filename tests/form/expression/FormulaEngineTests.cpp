/*
 * Runs formulas through the evaluator and pins down what comes back, as text, as a typed value or
 * as a failure. Most checks are rows of formula and expected text: each table feeds its rows to
 * one parameterized test, which turns the outcome into text with outcomeOf and compares it, a
 * failure reading "error: " followed by its message. The plain tests after or between the tables
 * call the engine and the number printer directly, for what that text hides: the kind of a result,
 * the truth of a value, the strictness of operand conversion, and inputs too long to write out.
 */
#include "FormulaTestSupport.h"

#include "form/expression/FormulaEngine.h"
#include "form/expression/FormulaError.h"
#include "form/expression/FormulaNumber.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Holds no state; it only ties the parameter type to a suite name that the tables can instantiate.
// GoogleTest numbers the rows within each table, so a row inserted in the middle renames the tests
// after it, which matters to a filter that picks one by its index.
class FormulaOutcome : public testing::TestWithParam<FormulaCase> { };

TEST_P(FormulaOutcome, GivesExpectedTextOrError)
{
    // The comparison is on text, so the form of a number is part of what is checked: "7/2" must
    // give "3.500000" and not "3.5", while "6/3" must give "2" without decimals. A comparison's
    // boolean appears here as "1" or "0".
    EXPECT_EQ(outcomeOf(GetParam().formula), GetParam().expected);
}

// The documented behaviour of the operators, the ternary and the text tests.
INSTANTIATE_TEST_SUITE_P(Operators, FormulaOutcome,
    testing::Values(
        FormulaCase { "1+2*3", "7" },
        FormulaCase { "(1+2)*3", "9" },
        FormulaCase { "2*3%2", "2" },
        FormulaCase { "2^3^2", "64" },
        FormulaCase { "7/2", "3.500000" },
        FormulaCase { "6/3", "2" },
        FormulaCase { "-5%3", "-2" },
        FormulaCase { "8>>1", "4" },
        FormulaCase { "-8>>1", "18446744073709551612" },
        FormulaCase { "3&5", "1" },
        FormulaCase { "3|5", "7" },
        FormulaCase { "1<<3", "8" },
        FormulaCase { "(-5+3)*2", "-4" },
        FormulaCase { "2*-3", "-6" },
        FormulaCase { "1&&!0", "1" },
        FormulaCase { "!1==0", "1" },
        FormulaCase { "5>3", "1" },
        FormulaCase { "\"5\">3", "1" },
        FormulaCase { "\"a\"==\"a\"", "1" },
        FormulaCase { "\"5\"==5", "0" },
        FormulaCase { "\"ab\"+1", "ab1" },
        FormulaCase { "\"banana\"-\"an\"", "ba" },
        FormulaCase { "\"2015-03-01\">\"2015-02-28\"", "1" },
        FormulaCase { "\"2015-03-01 00@col@00@col@00\"==\"2015-03-01\"", "1" },
        FormulaCase { "0||5", "5" },
        FormulaCase { "0||0", "0" },
        FormulaCase { "\"\"||\"x\"", "x" },
        FormulaCase { "1>2?\"x\":\"y\"", "y" },
        FormulaCase { "1>0?1:0?2:3", "1" },
        FormulaCase { "12 3", "123" },
        FormulaCase { "\"abc\".contains(\"b\")", "1" },
        FormulaCase { "\"abc\".unContains\"b\"", "0" },
        FormulaCase { "", "" },
        FormulaCase { "   ", "" }));

// Priorities: "%" above "*" and "/", "^" level with "*", shifts below "+", bit operators above the
// comparisons, and equal priorities grouping from the left.
INSTANTIATE_TEST_SUITE_P(Precedence, FormulaOutcome,
    testing::Values(
        FormulaCase { "2+3%2*4", "6" },
        FormulaCase { "2*3^2", "36" },
        FormulaCase { "2^2*3", "12" },
        FormulaCase { "8/2/2", "2" },
        FormulaCase { "8-2-2", "4" },
        FormulaCase { "10-2*3", "4" },
        FormulaCase { "1+2<<1", "6" },
        FormulaCase { "1<<1+1", "4" },
        FormulaCase { "6&3==2", "1" },
        FormulaCase { "1|2&&0", "0" },
        FormulaCase { "1==1&&2==2", "1" },
        FormulaCase { "1<2==1", "1" },
        FormulaCase { "!(1&&0)", "1" },
        FormulaCase { "!0&&0", "0" },
        FormulaCase { "(1+2)*(3+4)", "21" },
        FormulaCase { "-2^2", "4" }));

// Signs: before a number as documented; before a group the sign negates the group (it used to
// attach to the group's first number, so -(2+3) gave 1); signs in a row combine.
INSTANTIATE_TEST_SUITE_P(Signs, FormulaOutcome,
    testing::Values(
        FormulaCase { "-(2+3)", "-5" },
        FormulaCase { "-(2+3)*2", "-10" },
        FormulaCase { "1-(2+3)", "-4" },
        FormulaCase { "2*-(1+1)", "-4" },
        FormulaCase { "-(-(2))", "2" },
        FormulaCase { "+(2+3)", "5" },
        FormulaCase { "-(7/2)", "-3.500000" },
        FormulaCase { "--5", "5" },
        FormulaCase { "-+5", "-5" },
        FormulaCase { "2--3", "5" },
        FormulaCase { "-(\"a\")", "error: a 操作数非法，不是数值" }));

// Operand kinds: texts, dates, booleans and numbers meeting in one operator.
INSTANTIATE_TEST_SUITE_P(Operands, FormulaOutcome,
    testing::Values(
        FormulaCase { "0.1+0.2", "0.300000" },
        FormulaCase { "1/3", "0.333333" },
        FormulaCase { "1.5*2", "3" },
        FormulaCase { "(1>0)+1", "2" },
        FormulaCase { "7.9&3", "3" },
        FormulaCase { "1<<64", "1" },
        FormulaCase { "1<<-1", "9223372036854775808" },
        FormulaCase { "\"b\"!=\"a\"", "1" },
        FormulaCase { "1<>1", "0" },
        FormulaCase { "3>=3", "1" },
        FormulaCase { "2<=1", "0" },
        FormulaCase { "\"2015-03-01\"<\"2015-03-01 00@col@00@col@01\"", "1" },
        FormulaCase { "\"2015-03-01\"==\"2015-03-02\"", "0" },
        FormulaCase { "\"x 2015-01-01\">=\"2015-06-01\"", "1" },
        FormulaCase { "\"x 2015-01-01\">\"2015-06-01\"", "0" },
        FormulaCase { "\"2015-01-01\"||1", "2015-01-01" },
        FormulaCase { "\"0\"||\"y\"", "0" },
        FormulaCase { "\"\"||0", "0" },
        FormulaCase { "0||2.5", "2.500000" },
        FormulaCase { "0.5||0", "0" },
        FormulaCase { "\"a@col@b\"", "a@col@b" },
        FormulaCase { "\"a\\\"b\"", "a\\\"b" },
        FormulaCase { "\"ab\"+\"cd\"", "abcd" },
        FormulaCase { "\"aXbX\"-\"X\"", "ab" },
        FormulaCase { "12345678901234567890", "12345678901234567168" },
        FormulaCase { "10000000000*10000000000", "100000000000000000000" },
        FormulaCase { "100000000000000000000*1", "100000000000000000000" }));

// A chain may continue after the colon but not between the question mark and the colon.
// "0?1:0?2:3" takes the rest, "0?2:3", whose condition is false again, and gives 3. "1?2?3:4:5" is
// cut at its first colon, which leaves "2?3" as the chosen branch, and that fails for want of a
// colon of its own. An empty condition counts as false, so "?1:2" gives 2, and the text "yes"
// counts as true. The branch taken is worked out like any formula: 7/2 gives "3.500000".
INSTANTIATE_TEST_SUITE_P(Ternary, FormulaOutcome,
    testing::Values(
        FormulaCase { "0?1:0?2:3", "3" },
        FormulaCase { "1?\"a\":\"b\"", "a" },
        FormulaCase { "\"yes\"?1:2", "1" },
        FormulaCase { "?1:2", "2" },
        FormulaCase { "1?2?3:4:5", "error: 表达式 [2?3] 不合法" },
        FormulaCase { "1:2?3", "error: 表达式 [1:2?3] 不合法" },
        FormulaCase { "1>0?7/2:0", "3.500000" }));

// Every message the evaluator builds, and the failures that carry none.
INSTANTIATE_TEST_SUITE_P(Errors, FormulaOutcome,
    testing::Values(
        FormulaCase { "1 2 3", "error: 表达式\"{1 2 3}\"在位置({3})上的字符非法!" },
        FormulaCase { "a+1", "error: 表达式\"{a+1}\"在位置({0})上的字符\"{a}\"非法!" },
        FormulaCase { "1+否", "error: 表达式\"{1+否}\"在位置({2})上的字符\"{否}\"非法!" },
        FormulaCase { "1.5.2", "error: 表达式\"{1.5.2}\"在位置({0})上的字符\"{1.5.2}\"非法!" },
        FormulaCase { "1+2)", "error: 在表达式\"{1+2)}\"中没有与在位置({4})上\")\"匹配的\"(\"字符!" },
        FormulaCase { ")", "error: 在表达式\"{)}\"中没有与在位置({1})上\")\"匹配的\"(\"字符!" },
        FormulaCase { "(1))", "error: 在表达式\"{(1))}\"中没有与在位置({4})上\")\"匹配的\"(\"字符!" },
        FormulaCase { "*2", "error: 表达式\"{*2}\"在位置({1})上缺少操作数!" },
        FormulaCase { "1+ ", "error: 表达式\"{1+ }\"在位置({3})上缺少操作数!" },
        FormulaCase { "1+*2", "error: 表达式\"{1+*2}\"在位置({3})上缺少操作数!" },
        FormulaCase { "(1+2", "error: 表达式\"{(1+2}\"中括号不匹配,丢失右括号!" },
        FormulaCase { "\"a\">3", "error: a 操作数非法，不是数值" },
        FormulaCase { "\"1e5\"*2", "error: 1e5 操作数非法，不是数值" },
        FormulaCase { "1?2", "error: 表达式 [1?2] 不合法" },
        FormulaCase { "\"abc\".contains", "error: 表达式{\"abc\".contains}不合法！！" },
        FormulaCase { "\"abc\".unContains", "error: 表达式{\"abc\".unContains}不合法！！" },
        FormulaCase { "1(2)", "error: 表达式中的值{1}与{2}之间缺少运算符!" },
        FormulaCase { "\"a\"&&1", "error: \"a\" 操作数非法，不是布尔值" },
        FormulaCase { "!\"true\"", "error: \"true\" 操作数非法，不是布尔值" },
        FormulaCase { "\"2015-01-01\"<\"soon\"", "error: soon 操作数非法，不是日期" },
        FormulaCase { "10000000000*10000000000&1", "error: 100000000000000000000 操作数非法，超出64位整数范围" }));

// A computation without a finite result fails and says why: no result is infinite or not a number.
INSTANTIATE_TEST_SUITE_P(ComputationsWithoutAFiniteResult, FormulaOutcome,
    testing::Values(
        FormulaCase { "1/0", "error: {1}/{0}中除数为零" },
        FormulaCase { "0/0", "error: {0}/{0}中除数为零" },
        FormulaCase { "1%0", "error: {1}%{0}中除数为零" },
        FormulaCase { "5%0.5", "error: {5}%{0.5}中除数的整数部分为零" },
        FormulaCase { "10^400", "error: {10}^{400}的结果超出数值范围" },
        FormulaCase { "2^1024", "error: {2}^{1024}的结果超出数值范围" },
        FormulaCase { "(2^1000)*(2^100)", "error: {1071508607186267320948425049060001810561…(302 字节)}*{1267650600228229401496703205376}的结果超出数值范围" },
        FormulaCase { "(0-8)^0.5", "error: {-8}^{0.5}的结果不是实数" },
        FormulaCase { "(0-8)^(1/3)", "error: {-8}^{0.333333}的结果不是实数" }));

// Numbers are printed in plain digits at every size, with no digit the number does not hold: a
// long literal was printed in the exponent form (1e+16) while the same number computed was printed
// in digits, an operand was carried to the next step with 16 significant digits (so that
// 123456789012345.64*1 computed with 123456789012345.6), and a result's six decimals showed the
// binary expansion's digits (123456789012345.593750).
INSTANTIATE_TEST_SUITE_P(PlainDigits, FormulaOutcome,
    testing::Values(
        FormulaCase { "10000000000000000", "10000000000000000" },
        FormulaCase { "-10000000000000000", "-10000000000000000" },
        FormulaCase { "0.00000000000000000001", "0.00000000000000000001" },
        FormulaCase { "123456789012345.64", "123456789012345.64" },
        FormulaCase { "123456789012345.64*1", "123456789012345.640000" },
        FormulaCase { "123456789012345.67*1", "123456789012345.670000" },
        FormulaCase { "0-123456789012345.67", "-123456789012345.670000" },
        FormulaCase { "123456789012345.64==123456789012345.6", "0" }));

// Below 2^33 a double is finer than the sixth decimal, so a computed number prints exactly as "%f"
// prints it, as results have always been printed and stored.
TEST(FormulaEngine, ComputedNumbersBelowTwoToThe33PrintAsPrintfDoes)
{
    // The list leans on the places where rounding to six decimals is delicate: values around half
    // a millionth, both signs, and values just under 2^33 = 8589934592, where neighbouring doubles
    // lie 2^-20 apart, about 0.00000095. From 2^33 on that gap doubles and exceeds a millionth, so
    // agreement with "%f" is not claimed there. No value is whole, because whole results print
    // without decimals.
    const double values[] = { 7.0 / 2, 0.1 + 0.2, 1.0 / 3, -2.0 / 3, 2.675, 1234.5678, 1e-7, 5e-7, -5e-7, 0.0000015, 4.56, 1234567.89,
        8589934591.5, 8589934591.999999, -8589934591.123457, 123456789.0000005, 0.30000000000000004 };
    for (double value : values) {
        // 64 characters are ample: the longest text here has a sign, ten digits, a point and six
        // decimals, 18 characters before the terminator.
        char expected[64];
        std::snprintf(expected, sizeof(expected), "%f", value);
        EXPECT_EQ(FormulaNumber::printResult(value), expected) << value;
    }
    // And so does every number on a sweep through the range, in steps that land on all kinds of
    // fractions.
    for (double value = 1e-3; value < 8589934592.0; value = value * 1.01 + 0.000123) {
        // Whole numbers are left out because the two forms differ by design: a computed 2 prints
        // as "2", while "%f" gives "2.000000".
        if (value == std::trunc(value))
            continue;
        char expected[64];
        std::snprintf(expected, sizeof(expected), "%f", value);
        // Stops at the first mismatch, unlike the check on the list above: the sweep takes over
        // two thousand steps, and one broken rule could otherwise report nearly the same failure
        // at each of them.
        ASSERT_EQ(FormulaNumber::printResult(value), expected) << value;
    }
}

// A number beyond the doubles' range, as a literal, a quoted operand or a function's argument, fails
// and names the number; the message shows its first digits and its length.
TEST(FormulaEngine, ANumberBeyondTheDoublesFailsAndSaysSo)
{
    // 401 digits, far past the largest double, which is about 1.8 * 10^308.
    std::string huge = "1" + std::string(400, '0');
    // The message keeps the first 40 characters, here the 1 and 39 zeros, and then gives the
    // length of the whole number in bytes.
    std::string shown = "1" + std::string(39, '0') + "…(401 字节)";
    // A function's message shows its argument as written, so the opening quote takes one of the 40
    // characters and leaves room for 38 zeros, and both quotes count in the length: 401 + 2 = 403.
    // A quoted operand of an operator is named without its quotes, which is why the row with "*1"
    // expects the unquoted form.
    std::string shownQuoted = "\"1" + std::string(38, '0') + "…(403 字节)";
    struct Case {
        std::string formula;
        std::string expected;
    } cases[] = {
        { huge, "error: 数值{" + shown + "}超出数值范围" },
        { "1" + std::string(100000, '0'), "error: 数值{1" + std::string(39, '0') + "…(100001 字节)}超出数值范围" },
        { huge + "-1", "error: 数值{" + shown + "}超出数值范围" },
        { "\"" + huge + "\"*1", "error: 数值{" + shown + "}超出数值范围" },
        { "GetLocalMoney(\"" + huge + "\")", "error: 函数[GetLocalMoney(金额)]输入的参数" + shownQuoted + "超出数值范围" },
        { "GetRoundValue(\"" + huge + "\")", "error: 函数[GetRoundValue(数值)]输入的参数" + shownQuoted + "超出数值范围" },
        { "GetCeilValue(\"" + huge + "\")", "error: 函数[GetCeilValue(数值)]输入的参数" + shownQuoted + "超出数值范围" },
    };
    // Only the start of the formula goes into the failure message, since one of them is 100001
    // digits long.
    for (const Case& c : cases)
        EXPECT_EQ(outcomeOf(c.formula), c.expected) << c.formula.substr(0, 60);
}


// Texts that hold the names of functions without a call the evaluator can rewrite used to be
// evaluated again without end; they now go on to the next step.
INSTANTIATE_TEST_SUITE_P(NamesWithoutCalls, FormulaOutcome,
    testing::Values(
        FormulaCase { "\"Getty\"", "Getty" },
        FormulaCase { "\"DateDiff\"+1", "DateDiff1" },
        FormulaCase { "\"Getty\"+DateDiff(dd,2015-01-01,2015-01-02)", "Getty1" },
        FormulaCase { "\"Getty\".contains(\"G\")", "1" },
        FormulaCase { "GetYear((2015-01-01))", "error: 函数[GetYear(日期)]输入的参数(2015-01-01)不合法" },
        FormulaCase { "\"GetYear((2015-01-01))\"", "GetYear((2015-01-01))" },
        FormulaCase { "GetNothing(1)", "error: 表达式\"{GetNothing(1)}\"在位置({0})上的字符\"{G}\"非法!" }));

// Callers see the kind of a result, which the tables cannot show because they compare text only.
TEST(FormulaEngine, ResultsKeepTheirKind)
{
    // A number standing alone comes back as a double. -1.25 has an exact binary form, so comparing
    // for equality is sound.
    qx::Value number = FormulaEngine::eval(std::string_view("-1.25"));
    ASSERT_TRUE(number.isDouble());
    EXPECT_EQ(number.asDouble(), -1.25);

    // A number that an operator computed comes back as its printed text, not as a double.
    qx::Value computed = FormulaEngine::eval(std::string_view("6/3"));
    ASSERT_TRUE(computed.isString());
    EXPECT_EQ(computed.asString(), "2");

    // A comparison keeps its boolean, although the tables show the same formula as "1".
    qx::Value comparison = FormulaEngine::eval(std::string_view("5>3"));
    ASSERT_TRUE(comparison.isBoolean());
    EXPECT_TRUE(comparison.asBool());

    qx::Value text = FormulaEngine::eval(std::string_view("\"x\""));
    ASSERT_TRUE(text.isString());
    EXPECT_EQ(text.asString(), "x");

    // No formula gives no value rather than an error, whether it arrives as an empty text, a null
    // pointer, or a none or null value as below.
    EXPECT_TRUE(FormulaEngine::eval(std::string_view("")).isNone());
    // The cast gives the null a character pointer type, so that the choice among the forms of eval
    // is not left to a bare nullptr.
    EXPECT_TRUE(FormulaEngine::eval(static_cast<const char*>(nullptr)).isNone());
    EXPECT_EQ(FormulaEngine::textForm(FormulaEngine::eval(std::string("2*3"))), "6");
    EXPECT_EQ(FormulaEngine::textForm(FormulaEngine::eval("2*4")), "8");
    EXPECT_TRUE(FormulaEngine::eval(qx::Value()).isNone());
    EXPECT_TRUE(FormulaEngine::eval(qx::Value::null()).isNone());
    // A text inside a value is evaluated as a formula, not handed back as it is.
    EXPECT_EQ(FormulaEngine::textForm(FormulaEngine::eval(qx::Value("1+1"))), "2");
}

TEST(FormulaEngine, TruthOfResults)
{
    struct Case {
        qx::Value value;
        bool truth;
    };
    // Numbers and texts follow different rules: the number -0.5 is true because it is not zero,
    // but the text "0.5" is false. A text that says nothing about truth, such as "abc", is false
    // here and does not throw.
    const Case cases[] = {
        { qx::Value(true), true },
        { qx::Value(false), false },
        { qx::Value(0.0), false },
        { qx::Value(-0.5), true },
        { qx::Value("2"), true },
        { qx::Value("yes"), true },
        { qx::Value("true"), true },
        { qx::Value("0.5"), false },
        { qx::Value("abc"), false },
        { qx::Value(""), false },
        { qx::Value(), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormulaEngine::truthOf(c.value), c.truth) << c.value.description();
}

// These conversions are stricter than truthOf: what they cannot read throws FormulaError instead
// of counting as false.
TEST(FormulaEngine, ConvertsOperands)
{
    EXPECT_TRUE(FormulaEngine::convertToBool("true"));
    EXPECT_TRUE(FormulaEngine::convertToBool("2"));
    EXPECT_FALSE(FormulaEngine::convertToBool("false"));
    EXPECT_FALSE(FormulaEngine::convertToBool("0.5"));
    // "yes" is true to truthOf, and so as a ternary's condition, but it is no operand for a
    // logical operator.
    EXPECT_THROW(FormulaEngine::convertToBool("yes"), FormulaError);
    // Quotes are not removed for a boolean, so a quoted 1 is refused; the decimal conversion below
    // does remove them.
    EXPECT_THROW(FormulaEngine::convertToBool("\"1\""), FormulaError);

    EXPECT_EQ(FormulaEngine::convertToDecimal("\"-2.5\""), -2.5);
    EXPECT_EQ(FormulaEngine::convertToDecimal("0"), 0);
    // The accepted form is narrow: no needless leading zero, digits on both sides of a point, no
    // exponent, no space after the sign. An empty text, quoted or not, is an error and not zero.
    for (const char* notANumber : { "007", ".5", "5.", "1e5", "", "\"\"", "- 1" }) {
        EXPECT_THROW(FormulaEngine::convertToDecimal(notANumber), FormulaError) << notANumber;
    }
}

// Parentheses are tokens like the operators but compute nothing, so calculate answers them with no
// value and does not throw, even when operands are supplied.
TEST(FormulaEngine, CalculateLeavesParenthesesWithoutResult)
{
    EXPECT_TRUE(FormulaEngine::calculate(FormulaToken::LeftParenthesis, { qx::Value(1.0), qx::Value(2.0) }).isNone());
    EXPECT_TRUE(FormulaEngine::calculate(FormulaToken::RightParenthesis, { qx::Value(1.0), qx::Value(2.0) }).isNone());
    // The operands go in reading order, left one first: 1 - 2 gives -1, returned as text like
    // other computed numbers.
    EXPECT_EQ(FormulaEngine::calculate(FormulaToken::Minus, { qx::Value(1.0), qx::Value(2.0) }).asString(), "-1");
    // Not takes a single operand. The text here is the bare word true, which converts; in the
    // error table the formula !"true" fails because its operand still carries the quotes.
    EXPECT_FALSE(FormulaEngine::calculate(FormulaToken::Not, { qx::Value("true") }).asBool());
}

} // namespace
