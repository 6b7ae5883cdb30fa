#pragma once

// The console output of Google Benchmark, keeping each benchmark's time per iteration and its
// counters so that a program can print a summary relating them after the runs.

#include <benchmark/benchmark.h>

#include "support/run_benchmarks.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mdx::bench {

class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Errored runs and the aggregates of repetitions say nothing about one iteration.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred) {
                results_[run.benchmark_name()] = {
                    run.GetAdjustedRealTime() * 1e9 /
                        benchmark::GetTimeUnitMultiplier(run.time_unit),
                    run.counters};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Time per iteration of the benchmark called name, with or without its arguments after a
    // '/'; 0 when it did not run.
    double nanoseconds(std::string_view name) const {
        const Result* result = find(name);
        return result != nullptr ? result->nanoseconds : 0;
    }
    double milliseconds(std::string_view name) const { return nanoseconds(name) / 1e6; }

    // A counter the benchmark set, 0 when it did not run or set none of that name.
    double counter(std::string_view name, const std::string& counterName) const {
        const Result* result = find(name);
        if (result == nullptr) {
            return 0;
        }
        const auto found = result->counters.find(counterName);
        return found != result->counters.end() ? found->second.value : 0;
    }

  private:
    struct Result {
        double nanoseconds = 0;
        benchmark::UserCounters counters;
    };

    const Result* find(std::string_view name) const {
        for (auto it = results_.lower_bound(std::string(name)); it != results_.end(); ++it) {
            const std::string_view key = it->first;
            if (key.substr(0, name.size()) != name) {
                break;
            }
            if (key.size() == name.size() || key[name.size()] == '/') {
                return &it->second;
            }
        }
        return nullptr;
    }

    std::map<std::string, Result> results_;
};

}  // namespace mdx::bench

// The main of a benchmark program whose summary relates the figures the reporter kept.
#define MDX_BENCHMARK_MAIN_WITH_REPORTER(summary)         \
    int main(int argc, char** argv) {                     \
        mdx::bench::SummaryReporter reporter;             \
        mdx::bench::runBenchmarks(argc, argv, &reporter); \
        summary(reporter);                                \
        return 0;                                         \
    }
