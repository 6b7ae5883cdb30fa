#pragma once

// The two figures the latency benchmarks compare: the median and the 99th percentile of their
// samples in microseconds, also shown as counters of the benchmark's line.

#include <benchmark/benchmark.h>

#include <vector>

#include "percentile.h"

namespace mdx::bench {

struct MedianAndTail {
    double p50Us = 0;
    double p99Us = 0;
};

inline void report(benchmark::State& state, const std::vector<double>& samplesUs,
                   MedianAndTail& result) {
    result.p50Us = percentile(samplesUs, 0.50);
    result.p99Us = percentile(samplesUs, 0.99);
    state.counters["p50_us"] = result.p50Us;
    state.counters["p99_us"] = result.p99Us;
}

}  // namespace mdx::bench
