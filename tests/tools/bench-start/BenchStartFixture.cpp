// A benchmark program as the benchmark programs of bench/ are made: one benchmark, started by
// bench/BenchMain.cpp, so that the tests can run the start they share in the test tree, where the
// benchmark programs themselves are not built.

#include <benchmark/benchmark.h>

namespace {

void BM_Nothing(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(BM_Nothing);

} // namespace
