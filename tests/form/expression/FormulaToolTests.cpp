// The formula tool as a shell runs it: a formula is evaluated, a request for help is not.

#include "tests/app/CommandRunner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FormulaToolTest, EvaluatesAFormulaAndAnswersARequestForHelpWithTheUsage)
{
    struct Case {
        const char* argument;
        int status;
        const char* output;
    } cases[] = {
        { "'1+2'", 0, "3\n" },
        { "--help", 0, "usage: " },
        { "-h", 0, "usage: " },
        { "'1+'", 1, "error: " },
    };
    for (const Case& c : cases) {
        auto run = runCommand(std::string("'") + QXBPM_FORMULA_PROGRAM + "' " + c.argument);
        EXPECT_EQ(run.status, c.status) << c.argument << "\n" << run.output;
        EXPECT_EQ(run.output.rfind(c.output, 0), 0u) << c.argument << "\n" << run.output;
    }
}

} // namespace
