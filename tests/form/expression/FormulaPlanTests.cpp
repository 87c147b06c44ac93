#include "form/expression/FormulaEngine.h"
#include "form/expression/FormulaError.h"
#include "form/expression/FormulaPlan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// What evaluating gave: the value's type and text, or the failure.
std::string describe(const qx::Value& value)
{
    return std::to_string(static_cast<int>(value.type())) + ":" + value.description();
}

std::string textOutcome(const std::string& formula, const std::vector<std::string>& names, const std::vector<std::string>& texts)
{
    try {
        return describe(FormulaEngine::eval(FormulaPlan::render(formula, names, texts)));
    } catch (const FormulaError&) {
        return "error";
    }
}

// The plan's outcome, or nothing when it leaves the formula to the text form.
std::optional<std::string> planOutcome(const FormulaPlan& plan, const std::vector<std::string>& texts)
{
    try {
        std::optional<qx::Value> result = plan.evaluate(texts);
        if (!result)
            return std::nullopt;
        return describe(*result);
    } catch (const FormulaError&) {
        return "error";
    }
}

struct PlanTable {
    std::vector<std::string> names;
    std::vector<std::string> formulas;
    std::vector<std::vector<std::string>> valuesPerName;
};

// Every combination of values in every formula: wherever the plan answers, it answers what
// evaluating the rendered text answers. Returns how many combinations the plan answered.
size_t checkTable(const PlanTable& table)
{
    size_t answered = 0;
    for (const std::string& formula : table.formulas) {
        FormulaPlan plan(formula, table.names);
        std::vector<size_t> choice(table.names.size(), 0);
        while (true) {
            std::vector<std::string> texts;
            for (size_t i = 0; i < choice.size(); ++i)
                texts.push_back(table.valuesPerName[i][choice[i]]);
            std::optional<std::string> planned = planOutcome(plan, texts);
            if (planned) {
                ++answered;
                EXPECT_EQ(*planned, textOutcome(formula, table.names, texts)) << "formula " << formula << " rendered " << FormulaPlan::render(formula, table.names, texts);
            }
            size_t i = 0;
            while (i < choice.size() && ++choice[i] == table.valuesPerName[i].size())
                choice[i++] = 0;
            if (i == choice.size())
                break;
        }
    }
    return answered;
}

const std::vector<std::string> operandValues {
    "0", "5", "12.5", "0.25", "-3", "-0.5", "100", "007", "1e5", ".5", "-", "", "+4",
    "\"abc\"", "\"a\\\"b\"", "\"\"", "\"2024-01-02\"", "\"2024-01-02 10:00\"", "\"x\"", "\"c2\"", "\"a;b\"",
    "\"Get\"", "\"b\".contains(\"b\")", "\"中文 字\"", "\"-\"", "\"abc\\\"", "\"a\"b\"", "true", "\"1\"", "\" 5 \"",
};

TEST(FormulaPlan, AnswersAsTheRenderedTextForEveryOperatorAndValue)
{
    PlanTable table;
    table.names = { "c1", "c2", "x" };
    table.formulas = { "c1*c2+x", "c1-c2", "-c1+x", "c1/c2", "c1%c2", "c1^2", "c1==c2", "c1!=x", "c1<>c2", "c1>c2",
        "c1<=c2", "c1>=x", "c1<c2", "c1&&c2", "c1||x", "!c1", "(c1+c2)*x", "-(c1-c2)", "c1+\"text\"", "\"a\"+c1",
        "c1.contains(c2)", "c1.unContains(\"b\")", "c1>0?c1:c2", "c1>0:c1;else:c2", "GetYear(c1)", "DateDiff(c1,c2)",
        "c1+", "(c1", "c1 c2", "c1+c2)", "c1--c2", "c1*-c2", "2c1", "c1 2", "c1<<c2", "c1>>1", "c1&c2", "c1|c2", "x",
        "c1+c10", "c1+c2+c1", " c1 +  c2 ", "c1 * x", "c1.5", "c1\"", "\\c1", "c1=c2", "c1=-c2", "c1!-c2", "+-c1", "--c1*x",
        "c2-c1", "", "   ", "8642097531+c1", "c1 -x" };
    table.valuesPerName = { operandValues, operandValues, { "2", "-1", "\"q\"", "1.5" } };
    size_t answered = checkTable(table);
    // The plain operands of the common formulas are answered by the plan.
    EXPECT_GT(answered, 8000u);
}

// A formula of twenty names, its values' kinds (plain, negative, quoted) changing from one evaluation
// to the next in several places, as the lines of a column of many operands do.
TEST(FormulaPlan, AnswersAsTheRenderedTextForFormulasOfManyNames)
{
    PlanTable table;
    std::string sum;
    for (char letter = 'a'; letter < 'a' + 20; ++letter) {
        table.names.push_back(std::string("f") + letter);
        sum += (sum.empty() ? "" : letter % 3 ? "+" : "*") + table.names.back();
    }
    table.formulas = { sum, "(" + sum + ")/fa", "-" + sum };
    for (size_t i = 0; i < table.names.size(); ++i) {
        if (i == 0 || i == 7 || i == 16 || i == 19)
            table.valuesPerName.push_back({ "3", "-2.5", "\"q\"", "0.1" });
        else
            table.valuesPerName.push_back({ i % 2 ? "1" : "-4" });
    }
    EXPECT_GT(checkTable(table), 500u);
}

TEST(FormulaPlan, ReplacesNamesInOrderAsTheTextFormDoes)
{
    PlanTable table;
    // An earlier name clips a later one that holds it; a value may spell a later name.
    table.names = { "a", "ab", "b" };
    table.formulas = { "ab+a", "a*ab-b", "b+ab", "(a)+(b)", "a+b*2" };
    std::vector<std::string> values { "1", "-2", "3.5", "\"b\"", "\"ab\"", "\"q\"", "0" };
    table.valuesPerName = { values, values, values };
    checkTable(table);

    // A value's first character completes a later name begun by the formula: "2-" and "1" spell "-1".
    PlanTable spelled;
    spelled.names = { "x", "-1" };
    spelled.formulas = { "2-x", "x+1" };
    spelled.valuesPerName = { { "1", "5", "-1" }, { "7", "\"q\"" } };
    checkTable(spelled);

    // A number may hold a later name made of digits, a sign or a point; it cannot hold another name.
    PlanTable numeric;
    numeric.names = { "x", "12", "y" };
    numeric.formulas = { "x+12", "12*x-y", "x*y" };
    numeric.valuesPerName = { { "312", "1.2", "-12", "5", "\"12\"" }, { "7", "-3" }, { "4", "0.5" } };
    checkTable(numeric);
}

// Formulas of numbers and the four operators are computed on the numbers; each step must read its
// operands and print its result exactly as the text form does: whole numbers at the edges of exact
// digits, fractions that print with fewer digits than they hold, negative zero, results beyond the
// 64-bit range, overflow and division by zero.
TEST(FormulaPlan, ComputesArithmeticAsTheTextFormReadsEachStep)
{
    PlanTable table;
    table.names = { "a", "b" };
    table.formulas = { "a+b", "a-b", "a*b", "a/b", "-a-b", "a-a", "a*b*a*b*a*b", "a/b*b", "(a+b)/(a-b)", "a*1000000000-b", "a/3*3",
        "a*b/7", "a*-b", "-(a*b)", "a*0.1+b*0.2", "a*2.5-b", "a*b+a*b+a*b" };
    std::string hundredDigits = "1" + std::string(100, '0');
    table.valuesPerName = {
        { "0", "-0", "1", "7", "-7", "0.1", "0.0000001", "2.5", "999999999999999", "1000000000000000", "9007199254740993",
            "123456789012345678901234567890", "0.12345678901234567", "-0.5", hundredDigits, "99999999" },
        { "0", "-0", "3", "-1", "0.2", "1.5", "99999999", "9999999999999999", "0.000001" },
    };
    EXPECT_GT(checkTable(table), 2000u);
}

TEST(FormulaPlan, TakesPlainOperandsAndLeavesOthersToTheText)
{
    FormulaPlan plan("c1*c2+x", { "c1", "c2", "x" });
    std::optional<qx::Value> result = plan.evaluate({ "3", "-2.5", "1" });
    ASSERT_TRUE(result);
    EXPECT_EQ(describe(*result), textOutcome("c1*c2+x", { "c1", "c2", "x" }, { "3", "-2.5", "1" }));
    EXPECT_FALSE(plan.evaluate({ "3", "1e5", "1" }));
    EXPECT_FALSE(plan.evaluate({ "\"a:b\"", "1", "1" }));
    // A value holding a later name would be changed by the text form.
    EXPECT_FALSE(plan.evaluate({ "\"x\"", "1", "1" }));
    EXPECT_FALSE(FormulaPlan("c1>0?1:2", { "c1" }).evaluate({ "1" }));
    EXPECT_FALSE(FormulaPlan("GetYear(c1)", { "c1" }).evaluate({ "\"2024-01-02\"" }));
    // A failure in the arithmetic is raised as the text form raises it.
    EXPECT_THROW(FormulaPlan("c1/c2", { "c1", "c2" }).evaluate({ "1", "0" }), FormulaError);
}

} // namespace
