// Idle wakeups of the two workers: context switches per second while the mouse is open and
// nothing is pressed, read from /proc/self/task/<tid>/status. Event-driven workers against the
// original design's 2 ms polling, in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "device/device_link.h"
#include "device/simulated_mouse.h"
#include "runtime_bench_support.h"
#include "support/run_benchmarks.h"
#include "thread_switches.h"

namespace mdx::bench {
namespace {

constexpr auto kWindow = std::chrono::seconds(3);

double eventDrivenRate = -1;
double pollingRate = -1;

struct Rig {
    SimulatedMouse mouse;
    DeviceLink link{nullptr};
    BenchRuntime runtime;
};

// Runs start, then counts the wakeups of the threads it created over the window.
template <class Start>
double measure(benchmark::State& state, Start start) {
    double rate = 0;
    for (auto _ : state) {
        const std::set<std::string> before = threadIds();
        start();
        std::set<std::string> workers;
        for (const std::string& id : threadIds()) {
            if (!before.contains(id)) {
                workers.insert(id);
            }
        }
        // Let the workers reach their idle state before counting.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const long long first = contextSwitches(workers);
        std::this_thread::sleep_for(kWindow);
        const long long last = contextSwitches(workers);
        rate = static_cast<double>(last - first) / std::chrono::duration<double>(kWindow).count();
        state.SetIterationTime(std::chrono::duration<double>(kWindow).count());
        state.counters["workers"] = static_cast<double>(workers.size());
    }
    state.counters["wakeups_per_s"] = rate;
    return rate;
}

void BM_IdleWakeups_EventDriven(benchmark::State& state) {
    Rig rig;
    eventDrivenRate = measure(state, [&] {
        rig.runtime.workers.start();
        rig.runtime.workers.attach(rig.mouse);
    });
    rig.runtime.workers.stop();
}

void BM_IdleWakeups_Polling2ms(benchmark::State& state) {
    Rig rig;
    PollingWorkers workers(rig.runtime.state, rig.runtime.reader, rig.runtime.executor, rig.mouse);
    pollingRate = measure(state, [&] { workers.start(); });
    workers.stop();
}

BENCHMARK(BM_IdleWakeups_EventDriven)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleWakeups_Polling2ms)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The figures side by side, when both benchmarks ran.
void printSummary() {
    if (eventDrivenRate >= 0 && pollingRate >= 0) {
        std::printf(
            "idle wakeups per second of the two workers: event-driven %.1f, 2 ms polling %.1f; "
            "polling wakes %.0f times per second more (target: 0 against about 1000)\n",
            eventDrivenRate, pollingRate, pollingRate - eventDrivenRate);
    }
}

}  // namespace
}  // namespace mdx::bench

MDX_BENCHMARK_MAIN_WITH_SUMMARY(mdx::bench::printSummary)
