#include "bench/BenchRun.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string_view>

namespace qxbench {

namespace {

#ifdef NDEBUG
constexpr const char* codeBuild = "with NDEBUG, as the release tree builds it";
#else
constexpr const char* codeBuild = "without NDEBUG, as a debug tree builds it: its figures are no release figures";
#endif

} // namespace

int runBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::string_view path = argv[0];
    std::string_view name = path.substr(path.rfind('/') + 1);
    // What the library left is no flag of its own; running the benchmarks anyway would measure
    // something other than what was asked for.
    if (argc > 1) {
        std::fprintf(stderr, "%.*s: unknown option %s\n", static_cast<int>(name.size()), name.data(), argv[1]);
        std::fprintf(stderr, "usage: %.*s [--benchmark_filter=REGEX] [--benchmark_min_time=SECONDS] [--benchmark_repetitions=N] ...\n"
                             "(--help lists every option)\n",
            static_cast<int>(name.size()), name.data());
        return 2;
    }
    // The library's context names how the library was built, not this program: Debian builds
    // libbenchmark without NDEBUG, so it warns "Library was built as DEBUG" whatever the project's
    // flags. How the code measured here was built is said first, so that the warning is not taken for it.
    std::fprintf(stderr, "%.*s: the code measured is built %s; a \"Library was built as DEBUG\" below is about the benchmark library\n",
        static_cast<int>(name.size()), name.data(), codeBuild);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace qxbench
