// Macro timing on a busy machine: a 60-step macro played through the simulated mouse while two
// processes spin at normal priority, one per core, as a game would keep them. The player's thread
// runs once in the normal class and once in the real-time class the workers ask for; the 95th
// percentile and the worst lateness of the reports against their schedule, in the same run.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "device/device_link.h"
#include "device/simulated_mouse.h"
#include "macro/macro_store.h"
#include "runtime_bench_support.h"
#include "support/macro_schedule.h"
#include "support/run_benchmarks.h"
#include "system/realtime_scheduling.h"

namespace mdx::bench {
namespace {

constexpr int kSteps = 60;
constexpr int kRuns = 5;
constexpr int kSpinners = 2;

struct Result {
    double p95LatenessUs = -1;
    double worstLatenessUs = 0;
};
Result normalClass;
Result realtimeClass;
SchedulingClass grantedClass = SchedulingClass::Normal;

// Processes that spin until destroyed; forked from the main thread, so of the normal class.
class Spinners {
  public:
    explicit Spinners(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the benchmark
                volatile unsigned long spins = 0;
                for (;;) {
                    spins = spins + 1;
                }
            }
            children_.push_back(child);
        }
    }
    ~Spinners() {
        for (pid_t child : children_) {
            if (child > 0) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
            }
        }
    }
    Spinners(const Spinners&) = delete;
    Spinners& operator=(const Spinners&) = delete;

  private:
    std::vector<pid_t> children_;
};

// Plays the macro once on a thread of its own and returns the lateness of every report.
std::vector<double> playOnce(bool realtime) {
    SimulatedMouse mouse;
    auto transport = std::make_unique<TimingTransport>(mouse);
    TimingTransport* timing = transport.get();
    DeviceLink link(std::move(transport));
    MacroStore store;
    store.userMacros[0] = steppedMacro(kSteps);
    std::vector<double> lateness;
    std::thread player([&] {
        if (realtime) {
            grantedClass = RealtimeScheduling::process().makeCurrentThreadRealtime();
        }
        const auto start = playFirstUserMacro(store, link);
        lateness = bench::lateness(*timing, store.userMacros[0], start);
    });
    player.join();
    return lateness;
}

void measure(benchmark::State& state, bool realtime, Result& result) {
    Spinners busy(kSpinners);
    std::vector<double> all;
    for (auto _ : state) {
        const std::vector<double> run = playOnce(realtime);
        all.insert(all.end(), run.begin(), run.end());
    }
    result = {percentile(all, 0.95), percentile(all, 1.0)};
    state.counters["p95_lateness_us"] = result.p95LatenessUs;
    state.counters["worst_lateness_us"] = result.worstLatenessUs;
}

void BM_Macro60StepsBusy_NormalClass(benchmark::State& state) {
    measure(state, false, normalClass);
}

void BM_Macro60StepsBusy_RealtimeClass(benchmark::State& state) {
    measure(state, true, realtimeClass);
}

BENCHMARK(BM_Macro60StepsBusy_NormalClass)->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Macro60StepsBusy_RealtimeClass)->Iterations(kRuns)->Unit(benchmark::kMillisecond);

const char* nameOf(SchedulingClass granted) {
    switch (granted) {
        case SchedulingClass::RealtimeKit:
            return "granted by RealtimeKit";
        case SchedulingClass::Direct:
            return "set directly";
        case SchedulingClass::Normal:
            return "NOT granted: both runs are of the normal class";
    }
    return "";
}

// The figures side by side, when both benchmarks ran.
void printSummary() {
    if (normalClass.p95LatenessUs >= 0 && realtimeClass.p95LatenessUs >= 0) {
        std::printf(
            "macro of 60 steps, %d runs, %d spinning processes: normal class p95 lateness %.0f us, "
            "worst %.0f us; real-time class (%s) p95 %.0f us, worst %.0f us; ratio (normal / "
            "real-time) p95 %.1fx, worst %.1fx (target with the class: p95 under 1000 us, worst "
            "under 2000 us)\n",
            kRuns, kSpinners, normalClass.p95LatenessUs, normalClass.worstLatenessUs,
            nameOf(grantedClass), realtimeClass.p95LatenessUs, realtimeClass.worstLatenessUs,
            normalClass.p95LatenessUs / std::max(realtimeClass.p95LatenessUs, 1.0),
            normalClass.worstLatenessUs / std::max(realtimeClass.worstLatenessUs, 1.0));
    }
}

}  // namespace
}  // namespace mdx::bench

MDX_BENCHMARK_MAIN_WITH_SUMMARY(mdx::bench::printSummary)
