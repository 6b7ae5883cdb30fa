// Press-to-action latency with the simulated mouse: from the input report of a press being
// delivered by the transport to the first report of its action being sent. Two actions: a
// consumer key, which the worker that read the press sends at once, and a one-step macro, for
// which that worker first hands reading over to the other one. Event-driven workers against the
// original design's 2 ms polling, in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "device/commands.h"
#include "device/device_link.h"
#include "device/simulated_mouse.h"
#include "runtime_bench_support.h"
#include "support/median_and_tail.h"
#include "support/run_benchmarks.h"

namespace mdx::bench {
namespace {

constexpr int kPresses = 300;
constexpr int kButton = 0;
constexpr ButtonFunction kVolumeIncrement = 24;
constexpr ButtonFunction kUserMacro1 = 41;

MedianAndTail consumerKey;
MedianAndTail consumerKeyPolling;
MedianAndTail macro;
MedianAndTail macroPolling;

// One step, then releaseAll's two reports.
MacroSlot oneStepMacro() {
    MacroSlot slot{};
    slot.eventCount = 1;
    setEventAt(slot, 0, {0x04, 1, 0});
    return slot;
}

// One simulated mouse with button 0 assigned function through the program.
struct Rig {
    SimulatedMouse mouse;
    TimingTransport* timing;
    DeviceLink link;
    BenchRuntime runtime;
    std::uint32_t jitter = 1;

    std::size_t reportsPerAction;

    explicit Rig(ButtonFunction function)
        : link(makeTiming()), reportsPerAction(function == kUserMacro1 ? 3 : 1) {
        runtime.store.userMacros[0] = oneStepMacro();
        runtime.output.attach(link);
        runtime.profile.update([&](MouseProfile& p) { p.buttonFunction[kButton] = function; });
        // The mouse reports the button.
        static_cast<void>(link.sendReport(encodeButtonFunction(kButton, function)));
    }
    std::unique_ptr<Transport> makeTiming() {
        auto transport = std::make_unique<TimingTransport>(mouse);
        timing = transport.get();
        return transport;
    }

    // One press and release; the latency of the press.
    double pressOnce() {
        const std::size_t before = timing->sentCount();
        mouse.press(kButton);
        timing->waitForSent(before + 1);
        const double latency = microseconds(timing->sent()[before].at - timing->lastDelivery());
        mouse.release(kButton);
        timing->waitForSent(before + reportsPerAction);
        // Let both designs settle (the polling reader sleeps after each read), for a varying
        // time so that presses do not line up with the polling period.
        jitter = jitter * 1103515245u + 12345u;
        std::this_thread::sleep_for(std::chrono::microseconds(5000 + (jitter >> 8) % 2000));
        return latency;
    }
};

void eventDriven(benchmark::State& state, ButtonFunction function, MedianAndTail& result) {
    Rig rig(function);
    rig.runtime.workers.start();
    rig.runtime.workers.attach(*rig.timing);
    std::vector<double> latencies;
    for (auto _ : state) {
        const double latency = rig.pressOnce();
        latencies.push_back(latency);
        state.SetIterationTime(latency / 1e6);
    }
    rig.runtime.workers.stop();
    report(state, latencies, result);
}

void polling2ms(benchmark::State& state, ButtonFunction function, MedianAndTail& result) {
    Rig rig(function);
    PollingWorkers workers(rig.runtime.state, rig.runtime.reader, rig.runtime.executor,
                           *rig.timing);
    workers.start();
    std::vector<double> latencies;
    for (auto _ : state) {
        const double latency = rig.pressOnce();
        latencies.push_back(latency);
        state.SetIterationTime(latency / 1e6);
    }
    workers.stop();
    report(state, latencies, result);
}

BENCHMARK_CAPTURE(eventDriven, ConsumerKey, kVolumeIncrement, consumerKey)
    ->Iterations(kPresses)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(polling2ms, ConsumerKey, kVolumeIncrement, consumerKeyPolling)
    ->Iterations(kPresses)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(eventDriven, Macro, kUserMacro1, macro)
    ->Iterations(kPresses)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(polling2ms, Macro, kUserMacro1, macroPolling)
    ->Iterations(kPresses)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void printSummary(const char* action, const MedianAndTail& events, const MedianAndTail& polls) {
    if (events.p99Us <= 0 || polls.p99Us <= 0) {
        return;
    }
    std::printf(
        "press-to-action (%s): event-driven p50 %.1f us, p99 %.1f us; 2 ms polling p50 %.1f us, "
        "p99 %.1f us; ratio (polling / event-driven) p50 %.1fx, p99 %.1fx (target: p99 under "
        "100 us, at least 20x)\n",
        action, events.p50Us, events.p99Us, polls.p50Us, polls.p99Us, polls.p50Us / events.p50Us,
        polls.p99Us / events.p99Us);
}

}  // namespace
}  // namespace mdx::bench

int main(int argc, char** argv) {
    mdx::bench::runBenchmarks(argc, argv);
    using namespace mdx::bench;
    printSummary("consumer key", consumerKey, consumerKeyPolling);
    printSummary("macro, reading handed over", macro, macroPolling);
    return 0;
}
