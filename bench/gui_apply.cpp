// Apply from the window while the event loop runs: the longest gap between the ticks of a 1 ms
// probe timer while the apply button's apply runs (target under 8 ms), against the apply run on
// the user-interface thread itself as the baseline. The mouse takes each report at the real
// mouse's pace.
#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "gui_window_support.h"
#include "percentile.h"
#include "support/run_benchmarks.h"

namespace {

using mdx::bench::percentile;
using mdx::bench::StartedWindow;
using Clock = std::chrono::steady_clock;

constexpr int kApplyArea = 3;
constexpr int kCaptionArea = 20;

// The longest gap of each apply, from the window's apply and from the blocking one.
std::vector<double> gapsMs[2];

// Ticks every millisecond and keeps the longest time between two ticks.
class Probe {
  public:
    Probe() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
    }
    void start() {
        longest_ = {};
        last_ = Clock::now();
        timer_.start(1);
    }
    // The time since the last tick counts as a gap too.
    double stopMs() {
        timer_.stop();
        longest_ = std::max(longest_, Clock::now() - last_);
        return std::chrono::duration<double, std::milli>(longest_).count();
    }

  private:
    QTimer timer_;
    Clock::time_point last_;
    Clock::duration longest_{};
};

// Runs the event loop, asleep between events, until the session's queued applies have finished.
void runUntilApplied(mdx::Session& session) {
    QEventLoop loop;
    std::thread waiter([&] {
        session.waitForApplies();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    waiter.join();
}

void apply(benchmark::State& state, bool inBackground) {
    StartedWindow started(mdx::bench::SlowMouse::opener());
    if (!started.started) {
        state.SkipWithError("the start sequence ended");
        return;
    }
    // The first presses prepare the page's images, and the first apply starts the session's
    // apply thread: none of it is part of applying.
    started.clickMain(kCaptionArea);
    started.clickMain(kCaptionArea);
    started.session->applyInBackground();
    started.session->waitForApplies();
    started.settle();
    Probe probe;
    std::vector<double>& gaps = gapsMs[inBackground ? 0 : 1];
    for (auto _ : state) {
        probe.start();
        const auto begin = Clock::now();
        if (inBackground) {
            started.clickMain(kApplyArea);
            runUntilApplied(*started.session);
        } else {
            QEventLoop loop;
            // The probe ticks a few times before and after the apply.
            QTimer::singleShot(3, [&] { static_cast<void>(started.session->apply()); });
            QTimer::singleShot(6, &loop, &QEventLoop::quit);
            loop.exec();
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        gaps.push_back(probe.stopMs());
    }
}

void BM_ApplyFromTheWindow(benchmark::State& state) {
    apply(state, true);
}
void BM_ApplyBlockingTheWindow(benchmark::State& state) {
    apply(state, false);
}

BENCHMARK(BM_ApplyFromTheWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_ApplyBlockingTheWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
    mdx::bench::offscreenUnlessChosen();
    QApplication app(argc, argv);
    mdx::bench::runBenchmarks(argc, argv);
    const double ours = percentile(gapsMs[0], 1);
    const double blocking = percentile(gapsMs[1], 1);
    std::printf(
        "\nlongest event-loop stall while applying: %.3f ms (median of each apply's longest %.3f "
        "ms; target < 8 ms: %s); applying on the window's thread %.3f ms (median %.3f ms), ratio "
        "%.1fx\n",
        ours, percentile(gapsMs[0], 0.5), ours < 8 ? "met" : "MISSED", blocking,
        percentile(gapsMs[1], 0.5), ours > 0 ? blocking / ours : 0.0);
    if (std::getenv("MDX_BENCH_GAPS") != nullptr) {
        for (const double gap : gapsMs[0]) {
            std::printf("%.3f ", gap);
        }
        std::printf("\n");
    }
    return 0;
}
