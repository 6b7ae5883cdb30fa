// The pointer moving between two areas of the started window, from the move to the painted
// frame, on the main and the advanced page (target p99 under 4 ms), against the same moves with
// the whole window repainted at each change as the baseline. Also prints the area repainted per
// move and the window's, and the same hovers at desktop scales 1.5 and 2 (runs of this program
// with QT_SCALE_FACTOR set, as Qt reads it at the start) beside those at scale 1.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gui_window_support.h"
#include "percentile.h"
#include "skin/page_areas.h"
#include "support/run_benchmarks.h"

namespace {

using namespace mdx;
using namespace mdx::app;
using mdx::bench::PaintRecorder;
using mdx::bench::StartedWindow;

// What one run of hover() collected. repaintedPixels is a sum while the loop runs and the mean per
// move once hover() has divided it by moves.
struct Samples {
    std::vector<double> millis;
    long repaintedPixels = 0;
    long moves = 0;

    double percentile(double p) const { return mdx::bench::percentile(millis, p); }
};

// Keyed by the name each BM_ function passes to hover(); printLine(), printFigures() and
// printScales() look the runs up by the same strings, and operator[] makes an empty entry for a
// run that did not take place.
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
        // Done before the clock starts, so that work left over from the previous move is not
        // charged to this one.
        started.settle();
        const auto start = std::chrono::steady_clock::now();
        started.send(QEvent::MouseMove, QPoint(to.x + to.width / 2, to.y + to.height / 2));
        if (wholeWindow) {
            // update() only posts a repaint, and Qt merges it with others still pending, so the
            // baseline is one paint of the full window and not a second paint on top.
            started.window->update();
        }
        // AllEvents does not sleep when the queue is empty, so the loop spins until the frame is
        // painted and no wake-up delay enters the figure.
        while (!started.painted) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        // In seconds, the unit SetIterationTime() takes; millis gets the same value times 1000, so
        // 0.0025 s is stored as 2.5.
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        out.millis.push_back(took.count() * 1e3);
        out.repaintedPixels += mdx::bench::regionPixels(started.recorder.painted);
        ++out.moves;
    }
    const QRect whole = started.window->rect();
    // The guard of 1 avoids a division by zero when no move was made. 300 moves with 3,000,000
    // pixels in all leave 10,000.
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

// Manual time counts just what hover() hands to SetIterationTime(), which leaves settle() out.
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

// The ratio is baseline over hover, so higher is better: 8 ms against 2 ms gives 4.0x.
// printScales() divides the other way round, the scaled run by the one at scale 1.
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

// Set in the runs at another desktop scale: they hover only, and print their figures for the
// first run to read.
constexpr const char* kScaledRun = "MDX_BENCH_SCALED_RUN";
constexpr const char* kFigureTag = "scaled-hover";
// Used as keys of samples and as words of the figure lines, so a name must not contain a space:
// hoverAtScale() splits at white space.
constexpr std::array<const char*, 2> kPages{"main", "advanced"};

struct Figures {
    double p50 = 0;
    double p99 = 0;
};

void printFigures() {
    for (const char* page : kPages) {
        std::printf("%s %s %.6f %.6f\n", kFigureTag, page, samples[page].percentile(0.5),
                    samples[page].percentile(0.99));
    }
}

// The figures of a run of this program at the given desktop scale, by page.
std::map<std::string, Figures> hoverAtScale(const char* scale) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
    // Makes main() of the child stop after printFigures(). Without it the child would reach
    // printScales() and start children of its own, without end.
    env.insert(QString::fromLatin1(kScaledRun), QStringLiteral("1"));
    QProcess run;
    run.setProcessEnvironment(env);
    // A benchmark with fixed iterations has a name such as BM_HoverMainPage/iterations:300, so the
    // slash in the filter lets the two plain hovers through and keeps the WholeWindow runs out.
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--benchmark_filter=BM_Hover(Main|Advanced)Page/")});
    run.waitForFinished(-1);
    std::map<std::string, Figures> figures;
    std::istringstream lines(run.readAllStandardOutput().toStdString());
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string tag;
        std::string page;
        Figures read;
        // The benchmark's own table arrives on the same output. Its lines either fail to parse as
        // two words and two numbers or lack the tag, and are skipped; a child that did not start
        // leaves the map empty.
        if (words >> tag >> page >> read.p50 >> read.p99 && tag == kFigureTag) {
            figures[page] = read;
        }
    }
    return figures;
}

void printScales() {
    const std::array<const char*, 2> scales{"1.5", "2"};
    std::map<std::string, std::map<std::string, Figures>> byScale;
    // One run after the other, so that they do not compete for the processor while they measure.
    for (const char* scale : scales) {
        byScale[scale] = hoverAtScale(scale);
    }
    std::printf(
        "\nhover at desktop scales (the page composed in the screen's pixels), same run:\n");
    for (const char* page : kPages) {
        const Figures one{samples[page].percentile(0.5), samples[page].percentile(0.99)};
        std::printf("%-9s scale 1: p50 %6.3f ms, p99 %6.3f ms", page, one.p50, one.p99);
        for (const char* scale : scales) {
            const auto found = byScale[scale].find(page);
            if (found == byScale[scale].end()) {
                std::printf(" | scale %s: no figures", scale);
                continue;
            }
            const Figures& f = found->second;
            std::printf(" | scale %s: p50 %6.3f ms, p99 %6.3f ms (%s), ratio p99 %.1fx", scale,
                        f.p50, f.p99, f.p99 < 4 ? "met" : "MISSED",
                        one.p99 > 0 ? f.p99 / one.p99 : 0.0);
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The platform plugin is chosen as QApplication is constructed, so this has to come first.
    mdx::bench::offscreenUnlessChosen();
    QApplication app(argc, argv);
    mdx::bench::runBenchmarks(argc, argv);
    if (qEnvironmentVariableIsSet(kScaledRun)) {
        printFigures();
        return 0;
    }
    std::printf("\n");
    printLine("hover, main page", "main", "main, whole window");
    printLine("hover, advanced page", "advanced", "advanced, whole window");
    printScales();
    return 0;
}
