// Macro timing: a 100-step macro played through the simulated mouse; the lateness of every
// report against its schedule from the start of play (p99) and the drift of the last one. Steps on
// absolute deadlines against the original design's plain sleeps after each step, in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "device/device_link.h"
#include "device/simulated_mouse.h"
#include "macro/macro_store.h"
#include "runtime/device_link_output.h"
#include "runtime/macro_player.h"
#include "runtime_bench_support.h"

namespace mdx::bench {
namespace {

constexpr int kSteps = 100;
// Delays as recorded macros have them; below 15 ms the step still takes 15.
constexpr std::uint16_t kDelays[] = {5, 15, 20, 32, 0, 17};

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

MacroSlot hundredStepMacro() {
    MacroSlot slot{};
    slot.eventCount = kSteps;
    for (int k = 0; k < kSteps; ++k) {
        const auto key = static_cast<std::uint8_t>(4 + (k / 2) % 20);
        setEventAt(
            slot, k,
            {key, static_cast<std::uint8_t>(k % 2 == 0 ? 1 : 2), kDelays[k % std::size(kDelays)]});
    }
    return slot;
}

// When each report should go out, relative to the first.
std::vector<std::chrono::microseconds> schedule(const MacroSlot& slot) {
    std::vector<std::chrono::microseconds> at;
    std::chrono::microseconds t{0};
    for (int k = 0; k < slot.eventCount; ++k) {
        at.push_back(t);
        t += std::max<std::chrono::microseconds>(
            std::chrono::milliseconds(eventAt(slot, k).delayMs), kMinStepTime);
    }
    at.push_back(t + kReleaseAllWait);
    at.push_back(t + 2 * kReleaseAllWait);
    return at;
}

struct Rig {
    SimulatedMouse mouse;
    TimingTransport* timing;
    DeviceLink link;
    MacroStore store;

    Rig() : link(makeTiming()) { store.userMacros[0] = hundredStepMacro(); }
    std::unique_ptr<Transport> makeTiming() {
        auto transport = std::make_unique<TimingTransport>(mouse);
        timing = transport.get();
        return transport;
    }

    // Lateness of each report against the schedule from start, when playing began.
    std::vector<double> lateness(Clock::time_point start) {
        const auto planned = schedule(store.userMacros[0]);
        const auto sent = timing->sent();
        std::vector<double> lateness;
        for (std::size_t i = 0; i < sent.size() && i < planned.size(); ++i) {
            lateness.push_back(microseconds(sent[i].at - start - planned[i]));
        }
        return lateness;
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
        MacroStoreSource macros(rig.store);
        DeviceLinkOutput output;
        output.attach(rig.link);
        SteadyStepTimer timer;
        std::atomic<int> stopRequested = 0;
        MacroPlayer player(macros, output, timer, stopRequested);
        std::stop_source never;
        const auto start = Clock::now();
        player.play(MacroTable::User, 0, 0, never.get_token());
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

}  // namespace
}  // namespace mdx::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    using mdx::bench::deadlines;
    using mdx::bench::sleeps;
    if (deadlines.p99LatenessUs >= 0 && sleeps.p99LatenessUs >= 0) {
        std::printf(
            "macro of 100 steps, median of %d runs: deadlines p99 lateness %.0f us, drift %.0f us "
            "(worst run %.0f / %.0f us); plain sleeps p99 lateness %.0f us, drift %.0f us (worst "
            "run %.0f / %.0f us); ratio (sleeps / deadlines) p99 %.1fx, drift %.1fx (target: p99 "
            "under 1000 us, drift under 2000 us)\n",
            mdx::bench::kRuns, deadlines.p99LatenessUs, deadlines.driftUs,
            deadlines.worstP99LatenessUs, deadlines.worstDriftUs, sleeps.p99LatenessUs,
            sleeps.driftUs, sleeps.worstP99LatenessUs, sleeps.worstDriftUs,
            sleeps.p99LatenessUs / std::max(deadlines.p99LatenessUs, 1.0),
            sleeps.driftUs / std::max(deadlines.driftUs, 1.0));
    }
    return 0;
}
