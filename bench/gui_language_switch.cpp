// The language buttons: from the click to the repainted window in the other language (target
// under 100 ms, the images cached after the first switch), against a click that only repaints
// the whole window (the tab of the page shown) as the baseline.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "gui_window_support.h"
#include "percentile.h"
#include "skin/page_areas.h"
#include "support/run_benchmarks.h"

namespace {

using mdx::bench::percentile;
using mdx::bench::StartedWindow;

constexpr int kChineseArea = 17;
constexpr int kEnglishArea = 18;

std::vector<double> switchMs;
std::vector<double> repaintMs;

// A click on the area, timed until the window has painted.
double clickToPaintMs(StartedWindow& started, int area) {
    started.settle();
    const auto start = std::chrono::steady_clock::now();
    const auto& rect = started.skin->layouts().mainLayout[area];
    const QPoint at(rect.x + rect.width / 2, rect.y + rect.height / 2);
    started.send(QEvent::MouseMove, at);
    started.send(QEvent::MouseButtonPress, at);
    started.send(QEvent::MouseButtonRelease, at);
    while (!started.painted) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void BM_LanguageSwitch(benchmark::State& state) {
    StartedWindow started;
    if (!started.started) {
        state.SkipWithError("the start sequence ended");
        return;
    }
    // The first switch to each language reads its files for the first time.
    clickToPaintMs(started, kChineseArea);
    clickToPaintMs(started, kEnglishArea);
    bool chinese = true;
    for (auto _ : state) {
        const double ms = clickToPaintMs(started, chinese ? kChineseArea : kEnglishArea);
        chinese = !chinese;
        state.SetIterationTime(ms / 1e3);
        switchMs.push_back(ms);
    }
}

void BM_RepaintOnly(benchmark::State& state) {
    StartedWindow started;
    if (!started.started) {
        state.SkipWithError("the start sequence ended");
        return;
    }
    clickToPaintMs(started, mdx::skin::kMainTabArea);
    for (auto _ : state) {
        const double ms = clickToPaintMs(started, mdx::skin::kMainTabArea);
        state.SetIterationTime(ms / 1e3);
        repaintMs.push_back(ms);
    }
}

BENCHMARK(BM_LanguageSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_RepaintOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    mdx::bench::offscreenUnlessChosen();
    QApplication app(argc, argv);
    mdx::bench::runBenchmarks(argc, argv);
    const double p99 = percentile(switchMs, 0.99);
    const double baseP99 = percentile(repaintMs, 0.99);
    std::printf(
        "\nlanguage switch, click to repainted window: p50 %.1f ms, p99 %.1f ms (target < 100 ms: "
        "%s); whole-window repaint p50 %.1f ms, p99 %.1f ms; ratio %.1fx\n",
        percentile(switchMs, 0.5), p99, p99 < 100 ? "met" : "MISSED", percentile(repaintMs, 0.5),
        baseP99, baseP99 > 0 ? p99 / baseP99 : 0.0);
    return 0;
}
