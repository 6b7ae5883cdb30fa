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
#include "platform/realtime_scheduling.h"
#include "runtime/device_link_output.h"
#include "runtime/macro_player.h"
#include "runtime_bench_support.h"

namespace mdx::bench {
namespace {

constexpr int kSteps = 60;
constexpr std::uint16_t kDelays[] = {5, 15, 20, 32, 0, 17};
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

MacroSlot sixtyStepMacro() {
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

// Plays the macro once on a thread of its own and returns the lateness of every report.
std::vector<double> playOnce(bool realtime) {
    SimulatedMouse mouse;
    auto transport = std::make_unique<TimingTransport>(mouse);
    TimingTransport* timing = transport.get();
    DeviceLink link(std::move(transport));
    MacroStore store;
    store.userMacros[0] = sixtyStepMacro();
    std::vector<double> lateness;
    std::thread player([&] {
        if (realtime) {
            grantedClass = RealtimeScheduling::process().makeCurrentThreadRealtime();
        }
        MacroStoreSource macros(store);
        DeviceLinkOutput output;
        output.attach(link);
        SteadyStepTimer timer;
        std::atomic<int> stopRequested = 0;
        MacroPlayer macroPlayer(macros, output, timer, stopRequested);
        std::stop_source never;
        const auto start = Clock::now();
        macroPlayer.play(MacroTable::User, 0, 0, never.get_token());
        const auto planned = schedule(store.userMacros[0]);
        const auto sent = timing->sent();
        for (std::size_t i = 0; i < sent.size() && i < planned.size(); ++i) {
            lateness.push_back(microseconds(sent[i].at - start - planned[i]));
        }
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

}  // namespace
}  // namespace mdx::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    using mdx::bench::normalClass;
    using mdx::bench::realtimeClass;
    if (normalClass.p95LatenessUs >= 0 && realtimeClass.p95LatenessUs >= 0) {
        std::printf(
            "macro of 60 steps, %d runs, %d spinning processes: normal class p95 lateness %.0f us, "
            "worst %.0f us; real-time class (%s) p95 %.0f us, worst %.0f us; ratio (normal / "
            "real-time) p95 %.1fx, worst %.1fx (target with the class: p95 under 1000 us, worst "
            "under 2000 us)\n",
            mdx::bench::kRuns, mdx::bench::kSpinners, normalClass.p95LatenessUs,
            normalClass.worstLatenessUs, mdx::bench::nameOf(mdx::bench::grantedClass),
            realtimeClass.p95LatenessUs, realtimeClass.worstLatenessUs,
            normalClass.p95LatenessUs / std::max(realtimeClass.p95LatenessUs, 1.0),
            normalClass.worstLatenessUs / std::max(realtimeClass.worstLatenessUs, 1.0));
    }
    return 0;
}
