#pragma once

// How every benchmark program starts: the benchmark library reads its own flags (--help prints
// them and ends with status 0), and a word that none of them is answers with the usage on standard
// error and status 2, as every program of the project answers a line it cannot read.
namespace qxbench {

int runBenchmarks(int argc, char** argv);

} // namespace qxbench
