// Speed of the formula evaluator on the kinds of formulas forms compute: arithmetic, comparison
// chains, conditional chains, text joining, dates and money in words. Each formula is parsed and
// evaluated in every iteration, as a field's formula is when a value it reads changes. The purely
// arithmetic formulas also run through muparser, parsed and evaluated alike, as a yardstick.

#include "form/expression/FormulaEngine.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>

#if QX_HAVE_MUPARSER
#include <muParser.h>
#endif

namespace {

[[maybe_unused]] const bool timeZoneIsSet = [] {
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    return true;
}();

const char* const arithmeticFormulas[] = {
    "2.5*4",
    "(12.5+7.5)*4/2-3",
    "1+2*3-4/5+(6-7)*8",
    "((1.5*2+3)/4-5)*6+7*8-9/10+(11-12)*(13+14)",
};

void evaluate(benchmark::State& state, const char* formula)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(FormulaEngine::eval(std::string_view(formula)));
}

void BM_FormulaArithmetic(benchmark::State& state)
{
    evaluate(state, arithmeticFormulas[state.range(0)]);
}
BENCHMARK(BM_FormulaArithmetic)->DenseRange(0, 3);

#if QX_HAVE_MUPARSER
void BM_MuparserArithmetic(benchmark::State& state)
{
    mu::Parser parser;
    const char* formula = arithmeticFormulas[state.range(0)];
    for (auto _ : state) {
        parser.SetExpr(formula);
        benchmark::DoNotOptimize(parser.Eval());
    }
}
BENCHMARK(BM_MuparserArithmetic)->DenseRange(0, 3);

// muparser's own strength, for reference: evaluating an expression parsed once.
void BM_MuparserArithmeticEvaluateOnly(benchmark::State& state)
{
    mu::Parser parser;
    parser.SetExpr(arithmeticFormulas[state.range(0)]);
    for (auto _ : state)
        benchmark::DoNotOptimize(parser.Eval());
}
BENCHMARK(BM_MuparserArithmeticEvaluateOnly)->DenseRange(0, 3);
#endif

void BM_FormulaComparisonChain(benchmark::State& state)
{
    evaluate(state, "2.5*4>=10&&\"A\"==\"A\"||0");
}
BENCHMARK(BM_FormulaComparisonChain);

void BM_FormulaConditionalChain(benchmark::State& state)
{
    evaluate(state, "15>10?15*2:15>5?15:0");
}
BENCHMARK(BM_FormulaConditionalChain);

void BM_FormulaTextJoin(benchmark::State& state)
{
    evaluate(state, "\"张三\"+\"-\"+\"销售部\"+\"@col@\"+\"备注\"");
}
BENCHMARK(BM_FormulaTextJoin);

void BM_FormulaTextTest(benchmark::State& state)
{
    evaluate(state, "\"华东区销售部\".contains(\"销售\")&&\"华东区\".unContains(\"华北\")");
}
BENCHMARK(BM_FormulaTextTest);

void BM_FormulaDateDiff(benchmark::State& state)
{
    evaluate(state, "DateDiff(dd,\"2015-01-31\",\"2015-03-01 08@col@30@col@00\")");
}
BENCHMARK(BM_FormulaDateDiff);

void BM_FormulaDateNames(benchmark::State& state)
{
    evaluate(state, "GetLocalMonth(\"2015-08-09\")+GetLocalDay(\"2015-08-09\")+GetLocaleDayOfWeek(\"2015-08-09\")");
}
BENCHMARK(BM_FormulaDateNames);

void BM_FormulaDateComparison(benchmark::State& state)
{
    evaluate(state, "\"2015-03-01 00@col@00@col@00\">\"2015-02-28\"");
}
BENCHMARK(BM_FormulaDateComparison);

void BM_FormulaMoney(benchmark::State& state)
{
    evaluate(state, "GetLocalMoney(1234567.89)");
}
BENCHMARK(BM_FormulaMoney);

} // namespace
