// Speed of the formula evaluator on the kinds of formulas forms compute: arithmetic, comparison
// chains, conditional chains, text joining, dates and money in words. Each formula is parsed and
// evaluated in every iteration, as a field's formula is when a value it reads changes. The purely
// arithmetic formulas also run through muparser, parsed and evaluated alike, as a yardstick. Every
// benchmark checks the result of its last evaluation and fails when it is not the formula's value.

#include "form/expression/FormulaEngine.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <string>

#if QX_HAVE_MUPARSER
#include <muParser.h>
#endif

namespace {

[[maybe_unused]] const bool timeZoneIsSet = [] {
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    return true;
}();

struct ArithmeticFormula {
    const char* formula;
    // The evaluator's text of the result, and the result as a number.
    const char* text;
    double value;
};

const ArithmeticFormula arithmeticFormulas[] = {
    { "2.5*4", "10", 10 },
    { "(12.5+7.5)*4/2-3", "37", 37 },
    { "1+2*3-4/5+(6-7)*8", "-1.800000", -1.8 },
    { "((1.5*2+3)/4-5)*6+7*8-9/10+(11-12)*(13+14)", "7.100000", 7.1 },
};

// Evaluates the formula in every iteration and fails unless the last result reads as expected.
void evaluate(benchmark::State& state, const char* formula, const char* expected)
{
    qx::Value result;
    for (auto _ : state) {
        result = FormulaEngine::eval(std::string_view(formula));
        benchmark::DoNotOptimize(result);
    }
    std::string text = FormulaEngine::textForm(result);
    if (text != expected)
        state.SkipWithError(("the formula gave " + text + ", not " + expected).c_str());
}

void BM_FormulaArithmetic(benchmark::State& state)
{
    const ArithmeticFormula& arithmetic = arithmeticFormulas[state.range(0)];
    evaluate(state, arithmetic.formula, arithmetic.text);
}
BENCHMARK(BM_FormulaArithmetic)->DenseRange(0, 3);

#if QX_HAVE_MUPARSER
bool closeTo(double value, double expected)
{
    return std::fabs(value - expected) <= 1e-9 * std::fmax(1, std::fabs(expected));
}

void BM_MuparserArithmetic(benchmark::State& state)
{
    mu::Parser parser;
    const ArithmeticFormula& arithmetic = arithmeticFormulas[state.range(0)];
    double result = 0;
    for (auto _ : state) {
        parser.SetExpr(arithmetic.formula);
        result = parser.Eval();
        benchmark::DoNotOptimize(result);
    }
    if (!closeTo(result, arithmetic.value))
        state.SkipWithError(("muparser gave " + std::to_string(result)).c_str());
}
BENCHMARK(BM_MuparserArithmetic)->DenseRange(0, 3);

// muparser's own strength, for reference: evaluating an expression parsed once. Its parser folds an
// expression of constants into one number, which evaluating would then merely return; every number
// of the formula is therefore a variable that holds it, as a field's value is, so each evaluation
// computes the whole formula.
void BM_MuparserArithmeticEvaluateOnly(benchmark::State& state)
{
    const ArithmeticFormula& arithmetic = arithmeticFormulas[state.range(0)];
    std::string expression;
    // A deque keeps each variable where the parser was told it is.
    std::deque<double> values;
    mu::Parser parser;
    for (const char* c = arithmetic.formula; *c;) {
        if ((*c < '0' || *c > '9') && *c != '.') {
            expression += *c++;
            continue;
        }
        char* end = nullptr;
        values.push_back(std::strtod(c, &end));
        c = end;
        // Appended: "v" + a temporary inserts at its front, where g++ 12 at -O3 reports an
        // overlapping copy that its inlining makes up (-Wrestrict).
        std::string name = "v";
        name += std::to_string(values.size());
        parser.DefineVar(name, &values.back());
        expression += name;
    }
    parser.SetExpr(expression);
    double result = 0;
    for (auto _ : state) {
        result = parser.Eval();
        benchmark::DoNotOptimize(result);
    }
    if (!closeTo(result, arithmetic.value))
        state.SkipWithError(("muparser gave " + std::to_string(result)).c_str());
}
BENCHMARK(BM_MuparserArithmeticEvaluateOnly)->DenseRange(0, 3);
#endif

void BM_FormulaComparisonChain(benchmark::State& state)
{
    evaluate(state, "2.5*4>=10&&\"A\"==\"A\"||0", "1");
}
BENCHMARK(BM_FormulaComparisonChain);

void BM_FormulaConditionalChain(benchmark::State& state)
{
    evaluate(state, "15>10?15*2:15>5?15:0", "30");
}
BENCHMARK(BM_FormulaConditionalChain);

void BM_FormulaTextJoin(benchmark::State& state)
{
    evaluate(state, "\"张三\"+\"-\"+\"销售部\"+\"@col@\"+\"备注\"", "张三-销售部@col@备注");
}
BENCHMARK(BM_FormulaTextJoin);

void BM_FormulaTextTest(benchmark::State& state)
{
    evaluate(state, "\"华东区销售部\".contains(\"销售\")&&\"华东区\".unContains(\"华北\")", "1");
}
BENCHMARK(BM_FormulaTextTest);

void BM_FormulaDateDiff(benchmark::State& state)
{
    evaluate(state, "DateDiff(dd,\"2015-01-31\",\"2015-03-01 08@col@30@col@00\")", "29");
}
BENCHMARK(BM_FormulaDateDiff);

void BM_FormulaDateNames(benchmark::State& state)
{
    evaluate(state, "GetLocalMonth(\"2015-08-09\")+GetLocalDay(\"2015-08-09\")+GetLocaleDayOfWeek(\"2015-08-09\")", "八月份九日星期天");
}
BENCHMARK(BM_FormulaDateNames);

void BM_FormulaDateComparison(benchmark::State& state)
{
    evaluate(state, "\"2015-03-01 00@col@00@col@00\">\"2015-02-28\"", "1");
}
BENCHMARK(BM_FormulaDateComparison);

void BM_FormulaMoney(benchmark::State& state)
{
    evaluate(state, "GetLocalMoney(1234567.89)", "壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分");
}
BENCHMARK(BM_FormulaMoney);

} // namespace
