// Idle wakeups of the process scan that stands in for a focus source where no desktop tells
// the application in front: context switches per second of its thread while a rule exists and
// nothing changes, against polling the active window every 250 ms, in the same run. Also the
// time of one look through this machine's /proc.

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "desktop/process_focus_source.h"
#include "support/run_benchmarks.h"
#include "thread_switches.h"

namespace mdx::bench {
namespace {

constexpr auto kWindow = std::chrono::seconds(6);

double scanRate = -1;
double pollingRate = -1;

// Wakeups per second of the threads start() creates, over the window.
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
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const long long first = contextSwitches(workers);
        std::this_thread::sleep_for(kWindow);
        const long long last = contextSwitches(workers);
        rate = static_cast<double>(last - first) / std::chrono::duration<double>(kWindow).count();
        state.SetIterationTime(std::chrono::duration<double>(kWindow).count());
    }
    state.counters["wakeups_per_s"] = rate;
    return rate;
}

// A rule for a program that does not run: every look goes through all of /proc.
std::vector<std::string> rules() {
    return {"no-such-program-mdx"};
}

void BM_FocusWakeups_ProcessScan(benchmark::State& state) {
    std::unique_ptr<FocusSource> source;
    scanRate = measure(state, [&] {
        source = makeProcessFocusSource("/proc", rules);
        if (!source->start([](const FocusedApplication&) {})) {
            state.SkipWithError("the process scan did not start");
        }
    });
}

// The baseline: a thread that asks for the active window every 250 ms.
void BM_FocusWakeups_Polling250ms(benchmark::State& state) {
    std::mutex mutex;
    std::condition_variable stop;
    bool stopping = false;
    std::thread poller;
    pollingRate = measure(state, [&] {
        poller = std::thread([&] {
            std::unique_lock lock(mutex);
            while (!stop.wait_for(lock, std::chrono::milliseconds(250), [&] { return stopping; })) {
                // Here the active window would be asked for; the wakeup is what counts.
            }
        });
    });
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    stop.notify_all();
    poller.join();
}

// From start() to the first answer: one look through /proc (a program with a rule that runs).
void BM_FocusProcessScan_OneLook(benchmark::State& state) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    for (auto _ : state) {
        std::mutex mutex;
        std::condition_variable told;
        bool found = false;
        const auto source =
            makeProcessFocusSource("/proc", [&] { return std::vector<std::string>{self}; });
        const auto begin = std::chrono::steady_clock::now();
        if (!source->start([&](const FocusedApplication&) {
                const std::lock_guard lock(mutex);
                found = true;
                told.notify_all();
            })) {
            state.SkipWithError("the process scan did not start");
            return;
        }
        std::unique_lock lock(mutex);
        told.wait(lock, [&] { return found; });
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
}

BENCHMARK(BM_FocusWakeups_ProcessScan)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FocusWakeups_Polling250ms)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FocusProcessScan_OneLook)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void printSummary() {
    if (scanRate >= 0 && pollingRate >= 0) {
        std::printf(
            "idle wakeups per second: process scan %.2f (target: at most 0.5), polling the "
            "active window every 250 ms %.2f; ratio %.2f\n",
            scanRate, pollingRate, pollingRate > 0 ? scanRate / pollingRate : 0.0);
    }
}

}  // namespace
}  // namespace mdx::bench

MDX_BENCHMARK_MAIN_WITH_SUMMARY(mdx::bench::printSummary)
