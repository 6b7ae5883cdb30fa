// Cost of one applyProfile: the fifteen reports composed and handed to the simulated mouse, the
// desktop settings of the simulated desktop, and the config.ini saves ("CurConfig" with
// "Config6", then the current profile's section), each an atomic replacement of the file.
//
// Baseline: composing the fifteen reports alone into the shared report buffer, with no
// transport, no files and no settings: what the apply would cost if the mouse and the disk were
// free. The ratio shows how much of an apply is the device link and the saves.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "desktop/system_settings.h"
#include "device/apply_plan.h"
#include "device/commands.h"
#include "device/device_link.h"
#include "device/feature_report.h"
#include "device/simulated_mouse.h"
#include "session/apply_profile.h"
#include "support/summary_reporter.h"

namespace {

namespace fs = std::filesystem;
using namespace mdx;

MouseProfile benchProfile() {
    MouseProfile p;
    p.buttonFunction = {1, 2, 3, 5, 4, 16, 15, 41};
    p.dpiLevel = 1;
    p.dpiSet = {4, 6, 8, 10};
    p.dpiEnabled = {1, 1, 1, 1};
    p.ledStatus = 2;
    p.pointerSpeed = 4;
    p.wheelSpeed = 2;
    p.pollingRate = 2;
    p.fireTime = 50;
    return p;
}

class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "mdx-bench-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~ScratchDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

void BM_ComposeReportsOnly(benchmark::State& state) {
    const MouseProfile profile = benchProfile();
    FeatureReport report(SimulatedMouse::kReportLength);
    for (auto _ : state) {
        for (int button = 0; button < kButtonCount; ++button) {
            report.apply(encodeButtonFunction(button, profile.buttonFunction[button]));
        }
        report.apply(encodeWheel(profile.wheelStatus));
        for (int stage = 0; stage < kDpiStageCount; ++stage) {
            report.apply(encodeDpiStage(profile, stage));
        }
        report.apply(encodeLed(profile.ledStatus));
        report.apply(encodeFireTime(profile.fireTime));
        benchmark::DoNotOptimize(report.report().data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ComposeReportsOnly);

// The reports through DeviceLink into the simulated mouse, no files: the device link's share.
void BM_ReportsToSimulatedMouse(benchmark::State& state) {
    const MouseProfile profile = benchProfile();
    DeviceLink device(std::make_unique<SimulatedMouse>());
    for (auto _ : state) {
        for (const PlannedReport& report : planApply(profile)) {
            if (!device.sendReport(report.patch)) {
                state.SkipWithError("the simulated mouse refused a report");
                return;
            }
        }
    }
}
BENCHMARK(BM_ReportsToSimulatedMouse);

// Two profiles that differ in the desktop settings, applied in turn, so that every apply writes
// both settings as a user's changed profile would.
void BM_ApplyProfile(benchmark::State& state) {
    const ScratchDir dir;
    MouseProfile profiles[2] = {benchProfile(), benchProfile()};
    profiles[1].pointerSpeed = 6;
    profiles[1].wheelSpeed = 5;
    std::size_t turn = 0;
    DeviceLink device(std::make_unique<SimulatedMouse>());
    const std::unique_ptr<SystemSettings> settings =
        makeFileSettings(dir.path() / "simulated-desktop.ini");
    ActionState actionState;
    AppliedState applied;
    ApplyTargets targets{device, *settings, actionState, applied};
    const fs::path configPath = dir.path() / "config.ini";
    for (auto _ : state) {
        if (!applyProfile(configPath, 1, profiles[turn++ % 2], targets)) {
            state.SkipWithError("the apply failed");
            break;
        }
    }
}
BENCHMARK(BM_ApplyProfile)->Unit(benchmark::kMicrosecond);

// Where the time of one apply goes: composing, sending, and the rest (saves, desktop).
void printSummary(const mdx::bench::SummaryReporter& reporter) {
    const double base = reporter.nanoseconds("BM_ComposeReportsOnly");
    const double link = reporter.nanoseconds("BM_ReportsToSimulatedMouse");
    const double full = reporter.nanoseconds("BM_ApplyProfile");
    if (base > 0 && link > 0 && full > 0) {
        std::printf(
            "summary: one applyProfile %.1f us = %.0fx composing the fifteen reports alone "
            "(%.0f ns); the reports through the simulated mouse %.0f ns (%.1fx), the rest is the "
            "config.ini saves and desktop settings\n",
            full / 1e3, full / base, base, link, link / base);
    }
}

}  // namespace

MDX_BENCHMARK_MAIN_WITH_REPORTER(printSummary)
