// The formula tool as a shell runs it: a formula is evaluated, a request for help is not.

#include "tests/app/CommandRunner.h"

#include <gtest/gtest.h>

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

} // namespace
