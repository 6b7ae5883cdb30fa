// The pointer moving between two areas of the started window, from the move to the painted
// frame, on the main and the advanced page (target p99 under 4 ms), against the same moves with
// the whole window repainted at each change as the baseline. Also prints the area repainted per
// move and the window's.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "gui_window_support.h"
#include "percentile.h"
#include "skin/page_areas.h"

namespace {

using namespace mdx;
using namespace mdx::app;
using mdx::bench::PaintRecorder;
using mdx::bench::StartedWindow;

long pixels(const QRegion& region) {
    long sum = 0;
    for (const QRect& rect : region) {
        sum += long{rect.width()} * rect.height();
    }
    return sum;
}

struct Samples {
    std::vector<double> millis;
    long repaintedPixels = 0;
    long moves = 0;

    double percentile(double p) const { return mdx::bench::percentile(millis, p); }
};

std::map<std::string, Samples> samples;

// Moves between two areas of the page shown; wholeWindow: every change repaints everything.
void hover(benchmark::State& state, skin::Page page, bool wholeWindow, const char* key) {
    StartedWindow started;
    if (!started.started) {
        state.SkipWithError("the start sequence ended");
        return;
    }
    const auto& layouts = started.skin->layouts();
    if (page == skin::Page::Advanced) {
        started.clickMain(skin::kAdvancedTabArea);
    }
    const skin::LayoutArea& first =
        page == skin::Page::Main ? layouts.mainLayout[27] : layouts.advancedLayout[12];
    const skin::LayoutArea& second =
        page == skin::Page::Main ? layouts.mainLayout[28] : layouts.advancedLayout[13];
    Samples& out = samples[key];
    bool onFirst = false;
    for (auto _ : state) {
        const skin::LayoutArea& to = onFirst ? second : first;
        onFirst = !onFirst;
        started.settle();
        const auto start = std::chrono::steady_clock::now();
        started.send(QEvent::MouseMove, QPoint(to.x + to.width / 2, to.y + to.height / 2));
        if (wholeWindow) {
            started.window->update();
        }
        while (!started.painted) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        out.millis.push_back(took.count() * 1e3);
        out.repaintedPixels += pixels(started.recorder.painted);
        ++out.moves;
    }
    const QRect whole = started.window->rect();
    out.repaintedPixels /= std::max(out.moves, 1L);
    std::printf("%s: window %d x %d = %ld pixels\n", key, whole.width(), whole.height(),
                long{whole.width()} * whole.height());
}

void BM_HoverMainPage(benchmark::State& state) {
    hover(state, skin::Page::Main, false, "main");
}
void BM_HoverMainPageWholeWindow(benchmark::State& state) {
    hover(state, skin::Page::Main, true, "main, whole window");
}
void BM_HoverAdvancedPage(benchmark::State& state) {
    hover(state, skin::Page::Advanced, false, "advanced");
}
void BM_HoverAdvancedPageWholeWindow(benchmark::State& state) {
    hover(state, skin::Page::Advanced, true, "advanced, whole window");
}

BENCHMARK(BM_HoverMainPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_HoverMainPageWholeWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);
BENCHMARK(BM_HoverAdvancedPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_HoverAdvancedPageWholeWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

void printLine(const char* what, const char* name, const char* baselineName) {
    Samples& run = samples[name];
    Samples& baseline = samples[baselineName];
    const double p50 = run.percentile(0.5);
    const double p99 = run.percentile(0.99);
    const double baseP99 = baseline.percentile(0.99);
    std::printf(
        "%-22s p50 %6.3f ms, p99 %6.3f ms (target < 4 ms: %s), repainted %ld pixels per move; "
        "whole window p99 %6.3f ms, repainted %ld pixels; ratio %.1fx\n",
        what, p50, p99, p99 < 4 ? "met" : "MISSED", run.repaintedPixels, baseP99,
        baseline.repaintedPixels, p99 > 0 ? baseP99 / p99 : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    mdx::bench::offscreenUnlessChosen();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n");
    printLine("hover, main page", "main", "main, whole window");
    printLine("hover, advanced page", "advanced", "advanced, whole window");
    benchmark::Shutdown();
    return 0;
}
