// Apply from the window: the longest gap between the ticks of a 1 ms probe timer on the window's
// event loop while a profile is applied (target: under 8 ms), the session's background apply
// against the apply run on the event loop itself as the baseline. The mouse takes 2 ms for each
// feature report, about what a USB control transfer of the real mouse costs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "device/simulated_mouse.h"
#include "session/session.h"
#include "source_paths.h"

namespace {

namespace fs = std::filesystem;
using namespace mdx;

constexpr auto kReportTime = std::chrono::milliseconds(2);

// The simulated mouse, slowed to the real one's pace.
class SlowMouse final : public Transport {
  public:
    std::size_t inputReportLength() const override { return mouse_.inputReportLength(); }
    std::size_t featureReportLength() const override { return mouse_.featureReportLength(); }
    bool sendFeatureReport(std::span<const std::uint8_t> report) override {
        // Sleeps on the calling thread before the report goes on, so an apply that sends n feature
        // reports holds its thread for at least 2n ms: 10 reports cost 20 ms or more.
        std::this_thread::sleep_for(kReportTime);
        return mouse_.sendFeatureReport(report);
    }
    ReadResult readInputReport(std::vector<std::uint8_t>& report) override {
        return mouse_.readInputReport(report);
    }
    void wake() override { mouse_.wake(); }
    void setRemovalCallback(std::function<void()> onRemoved) override {
        mouse_.setRemovalCallback(std::move(onRemoved));
    }

  private:
    SimulatedMouse mouse_;
};

// Members are declared in the order they depend on each other: data is built from temp's path, and
// the session is destroyed first, before QTemporaryDir removes the folder its files lie in.
struct Rig {
    QTemporaryDir temp;
    fs::path data = fs::path(temp.path().toStdString()) / "data";
    std::unique_ptr<Session> session;

    Rig() {
        fs::create_directories(data);
        const fs::path res = fs::path(MDX_SOURCE_DIR) / "res";
        for (const char* file : {"config.ini", "Macro_EN.dat", "Macro_CN.dat", "constMacro.dat"}) {
            fs::copy_file(res / file, data / file, fs::copy_options::overwrite_existing);
        }
        qputenv("XDG_CURRENT_DESKTOP", "");
        session = std::make_unique<Session>(
            MouseOptions{}, DataPaths(data, res / "skins"),
            []() -> Result<std::unique_ptr<Transport>> {
                return std::unique_ptr<Transport>(std::make_unique<SlowMouse>());
            });
        static_cast<void>(session->openMouse());
        session->loadSettings();
    }
};

// The longest gap between two ticks of the probe timer from the start of the apply to its end.
double longestGapMs(const std::function<void(std::atomic<bool>& done)>& apply) {
    std::vector<std::chrono::steady_clock::time_point> ticks;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout,
                     [&] { ticks.push_back(std::chrono::steady_clock::now()); });
    probe.start(1);
    std::atomic<bool> done{false};
    QTimer::singleShot(20, [&] {
        // Marks the start of the apply as a tick of its own, so a stall is measured from here and
        // not from the probe's last timeout.
        ticks.push_back(std::chrono::steady_clock::now());
        apply(done);
    });
    QElapsedTimer limit;
    limit.start();
    // The probe's timeouts keep waking this wait, so done is noticed soon even if another thread
    // sets it without posting an event. The 5 s limit ends the wait when done never comes.
    while (!done && limit.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    // A gap is only closed by the tick after it. An apply on the event loop sets done before the
    // probe can fire again, so without these extra 10 ms its stall could go uncounted.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    probe.stop();
    double longest = 0;
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        longest = std::max(
            longest, std::chrono::duration<double, std::milli>(ticks[i] - ticks[i - 1]).count());
    }
    return longest;
}

// Stays 0 when its benchmark did not run, which main() checks before it divides.
double blockingWorstMs = 0;
double backgroundWorstMs = 0;

// Takes gaps by value, so sorting leaves the caller's order alone, and needs at least one entry.
// Of 20 sorted gaps the median is taken at index 10, the upper of the middle two.
void report(benchmark::State& state, std::vector<double> gaps, double& worst) {
    std::sort(gaps.begin(), gaps.end());
    worst = gaps.back();
    state.counters["longest_gap_ms"] = worst;
    state.counters["median_gap_ms"] = gaps[gaps.size() / 2];
}

void BM_ApplyOnTheEventLoop(benchmark::State& state) {
    Rig rig;
    std::vector<double> gaps;
    for (auto _ : state) {
        gaps.push_back(longestGapMs([&](std::atomic<bool>& done) {
            static_cast<void>(rig.session->apply());
            done = true;
        }));
    }
    report(state, gaps, blockingWorstMs);
}

void BM_ApplyInTheBackground(benchmark::State& state) {
    Rig rig;
    std::vector<double> gaps;
    for (auto _ : state) {
        gaps.push_back(longestGapMs([&](std::atomic<bool>& done) {
            // The completion callback sets done, so the measurement lasts until the apply has
            // ended, not just until this call returns.
            rig.session->applyInBackground([&done](const Status&) { done = true; });
        }));
    }
    report(state, gaps, backgroundWorstMs);
}

// The summary in main() names these 20 applies, so the two have to change together.
BENCHMARK(BM_ApplyOnTheEventLoop)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyInTheBackground)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (blockingWorstMs > 0 && backgroundWorstMs > 0) {
        std::printf(
            "longest event-loop stall while a profile is applied (worst of 20 applies): background "
            "%.1f ms (target < 8 ms), on the event loop %.1f ms; ratio %.2f\n",
            backgroundWorstMs, blockingWorstMs, backgroundWorstMs / blockingWorstMs);
    }
    return 0;
}
