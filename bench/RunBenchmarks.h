#pragma once

#include <benchmark/benchmark.h>

namespace vamor::bench
{
// The end of a benchmark program's main, once its own set-up is made: Google
// Benchmark reads its options (an unknown one ends the program with 1) and runs
// the registered benchmarks.
inline int runBenchmarks (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
} // namespace vamor::bench
