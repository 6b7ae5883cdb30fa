// The window at rest: wakeups per second of the program's own threads (the window's thread and
// the threads the session started) over 10 s, with the window shown on the main page and hidden
// in the tray (target: 0 for both), against the colour page, whose preview animates, as the
// baseline that shows the count sees a wakeup when there is one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "gui_window_support.h"
#include "skin/page_areas.h"
#include "thread_switches.h"

namespace {

using mdx::bench::contextSwitches;
using mdx::bench::StartedWindow;
using mdx::bench::threadIds;

constexpr auto kWindow = std::chrono::seconds(10);

std::set<std::string> qtThreads;  // there before the window: Qt's own
double rates[3] = {-1, -1, -1};   // main page, hidden, colour page

// The program's threads: the window's (this one) and those that came with the session.
std::set<std::string> ownThreads() {
    std::set<std::string> own;
    for (const std::string& id : threadIds()) {
        if (!qtThreads.contains(id) || id == std::to_string(::getpid())) {
            own.insert(id);
        }
    }
    return own;
}

// Runs the event loop for the window and counts the wakeups of the program's threads. The
// timer that ends the window wakes the window's thread once: not counted.
double wakeupsPerSecond() {
    const std::set<std::string> own = ownThreads();
    QEventLoop loop;
    const long long first = contextSwitches(own);
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(kWindow), &loop,
                       &QEventLoop::quit);
    loop.exec();
    const long long last = contextSwitches(own);
    return static_cast<double>(std::max(0LL, last - first - 1)) /
           std::chrono::duration<double>(kWindow).count();
}

void idle(benchmark::State& state, int which) {
    StartedWindow started;
    if (!started.started) {
        state.SkipWithError("the start sequence ended");
        return;
    }
    started.window->trayIcon().setAvailabilityProbe([] { return true; });
    if (which == 1) {
        started.window->closeToTray();
    } else if (which == 2) {
        started.clickMain(mdx::skin::kColourTabArea);
    }
    // Moves the pointer off the window so that nothing is hovered.
    started.send(QEvent::MouseMove, QPoint(-10, -10));
    started.settle();
    for (auto _ : state) {
        rates[which] = wakeupsPerSecond();
        state.SetIterationTime(std::chrono::duration<double>(kWindow).count());
    }
    state.counters["wakeups_per_s"] = rates[which];
}

void BM_IdleMainPage(benchmark::State& state) {
    idle(state, 0);
}
void BM_IdleHiddenInTheTray(benchmark::State& state) {
    idle(state, 1);
}
void BM_ColourPagePreview(benchmark::State& state) {
    idle(state, 2);
}

BENCHMARK(BM_IdleMainPage)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleHiddenInTheTray)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ColourPagePreview)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    mdx::bench::offscreenUnlessChosen();
    QApplication app(argc, argv);
    qtThreads = threadIds();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (rates[0] >= 0 && rates[1] >= 0 && rates[2] >= 0) {
        std::printf(
            "\nwakeups per second of the program's own threads over 10 s: main page %.1f, hidden "
            "in the tray %.1f (target: 0 for both); colour page with its preview %.1f\n",
            rates[0], rates[1], rates[2]);
    }
    return 0;
}
