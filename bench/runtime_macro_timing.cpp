// Macro timing: a 100-step macro played through the simulated mouse; the lateness of every
// report against its schedule from the start of play (p99) and the drift of the last one. Steps on
// absolute deadlines against the original design's plain sleeps after each step, in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "device/device_link.h"
#include "device/simulated_mouse.h"
#include "macro/macro_store.h"
#include "runtime_bench_support.h"
#include "support/macro_schedule.h"
#include "support/run_benchmarks.h"

namespace mdx::bench {
namespace {

constexpr int kSteps = 100;
constexpr int kRuns = 5;

// Figures of the median run (the machine's other load can stall any one run) and the worst.
struct Result {
    double p99LatenessUs = -1;
    double driftUs = 0;
    double worstP99LatenessUs = 0;
    double worstDriftUs = 0;
};
Result deadlines;
Result sleeps;

struct Rig {
    SimulatedMouse mouse;
    TimingTransport* timing;
    DeviceLink link;
    MacroStore store;

    Rig() : link(makeTiming()) { store.userMacros[0] = steppedMacro(kSteps); }
    std::unique_ptr<Transport> makeTiming() {
        auto transport = std::make_unique<TimingTransport>(mouse);
        timing = transport.get();
        return transport;
    }

    // Lateness of each report against the schedule from start, when playing began.
    std::vector<double> lateness(Clock::time_point start) {
        return bench::lateness(*timing, store.userMacros[0], start);
    }
};

// All runs' lateness together, and each run's drift: the lateness of its last report.
// Per run: the p99 lateness of its reports and its drift, the lateness of its last report.
struct Samples {
    std::vector<double> p99Lateness;
    std::vector<double> drifts;

    void add(const std::vector<double>& run) {
        if (!run.empty()) {
            p99Lateness.push_back(percentile(run, 0.99));
            drifts.push_back(run.back());
        }
    }
};

void report(benchmark::State& state, const Samples& samples, Result& result) {
    result = {percentile(samples.p99Lateness, 0.5), percentile(samples.drifts, 0.5),
              percentile(samples.p99Lateness, 1.0), percentile(samples.drifts, 1.0)};
    state.counters["p99_lateness_us"] = result.p99LatenessUs;
    state.counters["drift_us"] = result.driftUs;
    state.counters["worst_p99_lateness_us"] = result.worstP99LatenessUs;
    state.counters["worst_drift_us"] = result.worstDriftUs;
}

void BM_Macro100Steps_Deadlines(benchmark::State& state) {
    Samples samples;
    for (auto _ : state) {
        Rig rig;
        const auto start = playFirstUserMacro(rig.store, rig.link);
        samples.add(rig.lateness(start));
    }
    report(state, samples, deadlines);
}

// The original design: a sleep of the step's delay (at least 15 ms) after each report.
void BM_Macro100Steps_Sleeps(benchmark::State& state) {
    Samples samples;
    for (auto _ : state) {
        Rig rig;
        const MacroSlot slot = rig.store.copyUserMacro(0);
        const auto start = Clock::now();
        for (int k = 0; k < slot.eventCount; ++k) {
            const MacroEvent step = eventAt(slot, k);
            rig.link.sendKeyEvent(step.code, step.action);
            std::this_thread::sleep_for(std::max<std::chrono::milliseconds>(
                std::chrono::milliseconds(step.delayMs), kMinStepTime));
        }
        // The release step as plain sleeps too: a pause before each of its two reports.
        std::this_thread::sleep_for(kReleaseAllWait);
        rig.link.releaseMouseButtons();
        std::this_thread::sleep_for(kReleaseAllWait);
        rig.link.releaseKeys();
        samples.add(rig.lateness(start));
    }
    report(state, samples, sleeps);
}

BENCHMARK(BM_Macro100Steps_Deadlines)->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Macro100Steps_Sleeps)->Iterations(kRuns)->Unit(benchmark::kMillisecond);

// The figures side by side, when both benchmarks ran.
void printSummary() {
    if (deadlines.p99LatenessUs >= 0 && sleeps.p99LatenessUs >= 0) {
        std::printf(
            "macro of 100 steps, median of %d runs: deadlines p99 lateness %.0f us, drift %.0f us "
            "(worst run %.0f / %.0f us); plain sleeps p99 lateness %.0f us, drift %.0f us (worst "
            "run %.0f / %.0f us); ratio (sleeps / deadlines) p99 %.1fx, drift %.1fx (target: p99 "
            "under 1000 us, drift under 2000 us)\n",
            kRuns, deadlines.p99LatenessUs, deadlines.driftUs, deadlines.worstP99LatenessUs,
            deadlines.worstDriftUs, sleeps.p99LatenessUs, sleeps.driftUs, sleeps.worstP99LatenessUs,
            sleeps.worstDriftUs, sleeps.p99LatenessUs / std::max(deadlines.p99LatenessUs, 1.0),
            sleeps.driftUs / std::max(deadlines.driftUs, 1.0));
    }
}

}  // namespace
}  // namespace mdx::bench

MDX_BENCHMARK_MAIN_WITH_SUMMARY(mdx::bench::printSummary)
