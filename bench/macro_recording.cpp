// Recording a macro: from a key event handed to the capture to its step stored in the macro
// slot with its event-list lines (keycode to usage, repeat filter, held keys, slot lock, the
// editor's lines). The baseline, measured in the same run, is the bare store: one step written
// into the slot under the same lock.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

#include "input/focus_key_capture.h"
#include "macro/recording_session.h"
#include "runtime_bench_support.h"
#include "support/median_and_tail.h"
#include "support/run_benchmarks.h"

namespace mdx::bench {
namespace {

constexpr int kKeys = 20000;
// X11 keycodes of A..Z in the order of the usages.
constexpr unsigned kLetterKeycodes[] = {38, 56, 54, 40, 26, 41, 42, 43, 31, 44, 45, 46, 58,
                                        57, 32, 33, 24, 27, 39, 28, 30, 55, 25, 53, 29, 52};

MedianAndTail recorded;
MedianAndTail bareStore;

void keyToStoredStep(benchmark::State& state) {
    MacroStore store;
    store.createMacro(u"bench");
    NullNotifier notifier;
    MacroEditor editor{store, notifier};
    FocusKeyCapture capture;
    RecordingSession session{editor, capture};
    std::vector<double> samples;
    samples.reserve(kKeys);
    int key = 0;
    for (auto _ : state) {
        // A recording holds 216 steps: start a new one before it is full, outside the timing.
        if (session.recorder().recordedCount() >= 200 || !session.recording()) {
            session.stop();
            (void)session.start(0);
        }
        const bool pressed = key % 2 == 0;
        const unsigned keycode = kLetterKeycodes[key / 2 % 26];
        ++key;
        const auto begin = Clock::now();
        session.feedKey(pressed, keycode, begin);
        const auto end = Clock::now();
        samples.push_back(microseconds(end - begin));
        state.SetIterationTime(microseconds(end - begin) / 1e6);
    }
    session.stop();
    report(state, samples, recorded);
}

void bareStoreStep(benchmark::State& state) {
    MacroStore store;
    store.createMacro(u"bench");
    std::vector<double> samples;
    samples.reserve(kKeys);
    int n = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        store.withSlots([&] {
            MacroSlot& slot = store.userMacros[0];
            setEventAt(slot, n,
                       {static_cast<std::uint8_t>(4 + n / 2 % 26),
                        static_cast<std::uint8_t>(1 + n % 2), 30});
            slot.eventCount = static_cast<std::uint8_t>(n + 1);
        });
        const auto end = Clock::now();
        n = (n + 1) % 200;
        samples.push_back(microseconds(end - begin));
        state.SetIterationTime(microseconds(end - begin) / 1e6);
    }
    report(state, samples, bareStore);
}

BENCHMARK(keyToStoredStep)->Iterations(kKeys)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(bareStoreStep)->Iterations(kKeys)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mdx::bench

int main(int argc, char** argv) {
    mdx::bench::runBenchmarks(argc, argv);
    using namespace mdx::bench;
    if (recorded.p99Us > 0 && bareStore.p99Us > 0) {
        std::printf(
            "key event to step stored: p50 %.2f us, p99 %.2f us; bare store p50 %.2f us, p99 "
            "%.2f us; ratio (recording / bare store) p50 %.1fx, p99 %.1fx (target: p99 well under "
            "5 ms)\n",
            recorded.p50Us, recorded.p99Us, bareStore.p50Us, bareStore.p99Us,
            recorded.p50Us / bareStore.p50Us, recorded.p99Us / bareStore.p99Us);
    }
    return 0;
}
