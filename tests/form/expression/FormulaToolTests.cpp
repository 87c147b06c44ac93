// The formula tool as a shell runs it: a formula is evaluated, a request for help is not.

#include "tests/app/CommandRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(FormulaToolTest, EvaluatesAFormulaAndAnswersARequestForHelpWithTheUsage)
{
    struct Case {
        std::string argument;
        int status;
        std::string output;
    } cases[] = {
        { "'1+2'", 0, "3\n" },
        { "--help", 0, "usage: " },
        { "-h", 0, "usage: " },
        { "'1+'", 1, "error: 表达式\"{1+}\"在位置({2})上缺少操作数!\n" },
        // A failed computation says why, and a number too large for the evaluator is no result.
        { "'1/0'", 1, "error: {1}/{0}中除数为零\n" },
        { "'(0-8)^(1/3)'", 1, "error: {-8}^{0.333333}的结果不是实数\n" },
        { "1" + std::string(100000, '0'), 1, "error: 数值{1" + std::string(39, '0') + "…(100001 字节)}超出数值范围\n" },
    };
    for (const Case& c : cases) {
        auto run = runCommand(std::string("'") + QXBPM_FORMULA_PROGRAM + "' " + c.argument);
        std::string shown = c.argument.substr(0, 60);
        EXPECT_EQ(run.status, c.status) << shown << "\n" << run.output;
        EXPECT_EQ(run.output.rfind(c.output, 0), 0u) << shown << "\n" << run.output;
    }
}

// An argument that starts with "--" and a letter is an option, and one the tool does not take is
// answered with the usage on standard error and status 2, where it was evaluated as a formula
// ("error: 表达式…非法" on standard output, status 1). A formula of signs in a row is still one, and a
// formula that looks like an option follows "--".
TEST(FormulaToolTest, AnOptionItDoesNotTakeGetsTheUsageAndAFormulaAfterTwoDashesIsEvaluated)
{
    struct Case {
        std::string arguments;
        int status;
        // Standard output, then standard error.
        std::string output;
        std::string error;
    } cases[] = {
        { "--no-such-option", 2, "", "usage: qxbpm-formula [--] 'EXPRESSION'\n" },
        { "--", 2, "", "usage: qxbpm-formula " },
        { "'1+1' '2'", 2, "", "usage: qxbpm-formula " },
        { "-- '1+1' '2'", 2, "", "usage: qxbpm-formula " },
        { "--5", 0, "5\n", "" },
        { "-- '--GetRoundValue(1.5)'", 0, "2\n", "" },
        { "-- --help", 1, "error: ", "" },
    };
    auto scratch = testing::TempDir() + "formula-tool-error";
    for (const Case& c : cases) {
        // Standard error goes to the scratch file, apart from standard output.
        auto run = runCommand(std::string("('") + QXBPM_FORMULA_PROGRAM + "' " + c.arguments + " 2>'" + scratch + "')");
        auto error = runCommand("cat '" + scratch + "'");
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
        EXPECT_EQ(run.output.rfind(c.output, 0), 0u) << c.arguments << "\n" << run.output;
        EXPECT_EQ(c.output.empty(), run.output.empty()) << c.arguments << "\n" << run.output;
        EXPECT_EQ(error.output.rfind(c.error, 0), 0u) << c.arguments << "\n" << error.output;
        EXPECT_EQ(c.error.empty(), error.output.empty()) << c.arguments << "\n" << error.output;
    }
    std::remove(scratch.c_str());
}

// A number prints the fewest digits that read back as it, alone or chosen by a condition, as a field
// takes it from its formula; sixteen digits printed 0.07 as 0.07000000000000001.
TEST(FormulaToolTest, ANumberPrintsNoDigitItDoesNotHold)
{
    struct Case {
        const char* formula;
        const char* output;
    } cases[] = {
        { "0.07", "0.07\n" },
        { "99.99", "99.99\n" },
        { "8.675", "8.675\n" },
        { "1<2?99.99:0", "99.99\n" },
        { "0.1", "0.1\n" },
        { "1>2?0:0.07", "0.07\n" },
        { "\"0.07\"||0", "0.07\n" },
        { "123456789012345.64", "123456789012345.64\n" },
    };
    for (const Case& c : cases) {
        auto run = runCommand(std::string("'") + QXBPM_FORMULA_PROGRAM + "' '" + c.formula + "'");
        EXPECT_EQ(run.status, 0) << c.formula << "\n" << run.output;
        EXPECT_EQ(run.output, c.output) << c.formula;
    }
}

// Numbers at the edge of the range: a literal is a number inside an expression whatever its
// digits, and an amount the words cannot say to the 分, or a call the evaluator cannot read, is a
// failure that gives its reason rather than a wrong result.
TEST(FormulaToolTest, NumbersPastTheRangeGiveTheirValueOrTheReasonTheyFail)
{
    struct Case {
        const char* formula;
        int status;
        std::string output;
    } cases[] = {
        { "10000000000000000", 0, "10000000000000000\n" },
        { "123456789012345.64*1", 0, "123456789012345.640000\n" },
        { "GetLocalMoney(123456789012345.64)", 0, "壹佰贰拾叁万肆仟伍佰陆拾柒亿捌仟玖佰零壹万贰仟叁佰肆拾伍元陆角肆分\n" },
        { "GetLocalMoney(99999999999999990)", 0, "玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾元整\n" },
        { "GetLocalMoney(9007199254740993*1)", 1, "error: 函数[GetLocalMoney(金额)]输入的参数9007199254740993*1超出数值范围\n" },
        { "GetLocalMoney(GetRoundValue(9007199254740993))", 1, "error: 函数[GetLocalMoney(金额)]输入的参数GetRoundValue(9007199254740993)超出数值范围\n" },
        { "GetLocalMoney(\"9007199254740993e0\")", 0, "玖仟零柒万壹仟玖佰玖拾贰亿伍仟肆佰柒拾肆万零玖佰玖拾叁元整\n" },
        { "10000000000000000*2", 0, "20000000000000000\n" },
        { "9999999999999999+1", 0, "10000000000000000\n" },
        { "100000000000000000000*1", 0, "100000000000000000000\n" },
        { "0.00000000000000000001>0", 0, "1\n" },
        { "2^54+0", 0, "18014398509481984\n" },
        { "GetLocalMoney(2^56)", 0, "柒亿贰仟零伍拾柒万伍仟玖佰肆拾亿叁仟柒佰玖拾贰万柒仟玖佰叁拾陆元整\n" },
        { "GetLocalMoney(100000000000000000)", 1, "error: 函数[GetLocalMoney(金额)]输入的参数100000000000000000超出数值范围\n" },
        { "GetLocalMoney(2^57)", 1, "error: 函数[GetLocalMoney(金额)]输入的参数2^57超出数值范围\n" },
        { "GetLocalMoney(0-2^57)", 1, "error: 函数[GetLocalMoney(金额)]输入的参数0-2^57超出数值范围\n" },
        { "GetLocalMoney((2))", 1, "error: 函数[GetLocalMoney(金额)]输入的参数(2)不合法\n" },
        { "1+GetRoundValue((2)+1)", 1, "error: 函数[GetRoundValue(数值)]输入的参数(2)+1不合法\n" },
        { "GetLocalMoney()", 1, "error: 函数[GetLocalMoney(金额)]输入的参数不合法\n" },
    };
    for (const Case& c : cases) {
        auto run = runCommand(std::string("'") + QXBPM_FORMULA_PROGRAM + "' '" + c.formula + "'");
        EXPECT_EQ(run.status, c.status) << c.formula << "\n" << run.output;
        EXPECT_EQ(run.output, c.output) << c.formula;
    }
}

} // namespace
