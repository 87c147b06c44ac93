// The main function of the benchmark programs that have none of their own; a program with its own
// (one that is also a child process of its benchmarks) calls qxbench::runBenchmarks itself.

#include "bench/BenchRun.h"

int main(int argc, char** argv)
{
    return qxbench::runBenchmarks(argc, argv);
}
