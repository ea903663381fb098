#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

// The machines that run these are shared: the fastest repetition is the figure
// least disturbed by other work (run with --benchmark_repetitions).
inline double fastestRepetition (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); }

// A benchmark in milliseconds that also reports its fastest repetition ("min").
#define VAMOR_MS_BENCHMARK(name) \
    BENCHMARK (name)->Unit (benchmark::kMillisecond)->ComputeStatistics ("min", fastestRepetition)
