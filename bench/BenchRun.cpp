#include "bench/BenchRun.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string_view>

namespace qxbench {

int runBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // What the library left is no flag of its own; running the benchmarks anyway would measure
    // something other than what was asked for.
    if (argc > 1) {
        std::string_view path = argv[0];
        std::string_view name = path.substr(path.rfind('/') + 1);
        std::fprintf(stderr, "%.*s: unknown option %s\n", static_cast<int>(name.size()), name.data(), argv[1]);
        std::fprintf(stderr, "usage: %.*s [--benchmark_filter=REGEX] [--benchmark_min_time=SECONDS] [--benchmark_repetitions=N] ...\n"
                             "(--help lists every option)\n",
            static_cast<int>(name.size()), name.data());
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace qxbench
