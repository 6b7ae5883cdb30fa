#pragma once

// The body every benchmark program starts with: run the benchmarks its command line selects
// (Google Benchmark's own flags), then let the library go. A reporter, when given, keeps the
// results for the summary the program prints afterwards.

#include <benchmark/benchmark.h>

namespace mdx::bench {

inline void runBenchmarks(int& argc, char** argv,
                          benchmark::BenchmarkReporter* reporter = nullptr) {
    benchmark::Initialize(&argc, argv);
    if (reporter != nullptr) {
        benchmark::RunSpecifiedBenchmarks(reporter);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
}

}  // namespace mdx::bench

// The main of a benchmark program that prints a summary of its figures after the runs.
#define MDX_BENCHMARK_MAIN_WITH_SUMMARY(summary) \
    int main(int argc, char** argv) {            \
        mdx::bench::runBenchmarks(argc, argv);   \
        summary();                               \
        return 0;                                \
    }
