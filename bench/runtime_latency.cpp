// Press-to-action latency with the simulated mouse: from the input report of a press being
// delivered by the transport to the first report of its action (a consumer key) being sent.
// Event-driven workers against the original design's 2 ms polling, in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "device/commands.h"
#include "device/device_link.h"
#include "device/simulated_mouse.h"
#include "macro/macro_store.h"
#include "runtime/device_link_output.h"
#include "runtime_bench_support.h"

namespace mdx::bench {
namespace {

constexpr int kPresses = 300;
constexpr int kButton = 0;

struct Result {
    double p50Us = 0;
    double p99Us = 0;
};
Result eventDriven;
Result polling;

// One simulated mouse with button 0 sending "Volume Increment" through the program.
struct Rig {
    SimulatedMouse mouse;
    TimingTransport* timing;
    DeviceLink link;
    ActionState state;
    SharedProfile profile;
    MacroStore store;
    MacroStoreSource macros{store};
    DeviceLinkOutput output;
    NullStore saves;
    NullLauncher launcher;
    NullNotifier notifier;
    SteadyStepTimer timer;
    DeviceEventReader reader{state, profile};
    std::uint32_t jitter = 1;
    ActionExecutor executor{{state, profile, macros, output, saves, launcher, notifier, timer}};
    ButtonWorkers workers{state, reader, executor};

    Rig() : link(makeTiming()) {
        output.attach(link);
        profile.update([](MouseProfile& p) { p.buttonFunction[kButton] = 24; });
        link.SendReport(encodeButtonFunction(kButton, 24));  // the mouse reports the button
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
        const double latency = microseconds(timing->sent().back().at - timing->lastDelivery());
        mouse.release(kButton);
        // Let both designs settle (the polling reader sleeps after each read), for a varying
        // time so that presses do not line up with the polling period.
        jitter = jitter * 1103515245u + 12345u;
        std::this_thread::sleep_for(std::chrono::microseconds(5000 + (jitter >> 8) % 2000));
        return latency;
    }
};

void report(benchmark::State& state, const std::vector<double>& latencies, Result& result) {
    result.p50Us = percentile(latencies, 0.50);
    result.p99Us = percentile(latencies, 0.99);
    state.counters["p50_us"] = result.p50Us;
    state.counters["p99_us"] = result.p99Us;
}

void BM_PressToAction_EventDriven(benchmark::State& state) {
    Rig rig;
    rig.workers.start();
    rig.workers.attach(*rig.timing);
    std::vector<double> latencies;
    for (auto _ : state) {
        const double latency = rig.pressOnce();
        latencies.push_back(latency);
        state.SetIterationTime(latency / 1e6);
    }
    rig.workers.stop();
    report(state, latencies, eventDriven);
}

void BM_PressToAction_Polling2ms(benchmark::State& state) {
    Rig rig;
    PollingWorkers workers(rig.state, rig.reader, rig.executor, *rig.timing);
    workers.start();
    std::vector<double> latencies;
    for (auto _ : state) {
        const double latency = rig.pressOnce();
        latencies.push_back(latency);
        state.SetIterationTime(latency / 1e6);
    }
    workers.stop();
    report(state, latencies, polling);
}

BENCHMARK(BM_PressToAction_EventDriven)
    ->Iterations(kPresses)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PressToAction_Polling2ms)
    ->Iterations(kPresses)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mdx::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    using mdx::bench::eventDriven;
    using mdx::bench::polling;
    if (eventDriven.p99Us > 0) {
        std::printf(
            "press-to-action: event-driven p50 %.1f us, p99 %.1f us; 2 ms polling p50 %.1f us, "
            "p99 %.1f us; ratio (polling / event-driven) p50 %.1fx, p99 %.1fx (target: p99 under "
            "100 us, at least 20x)\n",
            eventDriven.p50Us, eventDriven.p99Us, polling.p50Us, polling.p99Us,
            polling.p50Us / eventDriven.p50Us, polling.p99Us / eventDriven.p99Us);
    }
    return 0;
}
