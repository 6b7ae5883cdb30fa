// Cost of the desktop-settings step of an apply on GNOME: read the pointer speed, and set it
// when it differs (GNOME has no wheel lines). In-process through GSettings, against the way it
// used to be done: one gsettings process to read and one to write. Both use the real mouse
// schema, compiled into a scratch folder, and GSettings' memory backend, so that the figures
// are the programs' own cost and the session's settings stay untouched.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "desktop/desktop_outcome.h"
#include "desktop/gsettings_settings.h"
#include "desktop/system_settings.h"
#include "support/summary_reporter.h"
#include "system/command_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace mdx;

constexpr const char* kSchema = "org.gnome.desktop.peripherals.mouse";
// Two profiles' speeds applied in turn, so every step writes as a changed profile would.
constexpr int kSpeeds[2] = {6, 14};

class SchemaDir {
  public:
    SchemaDir() {
        std::string pattern = (fs::temp_directory_path() / "mdx-bench-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        const fs::path installed = "/usr/share/glib-2.0/schemas";
        for (const char* file :
             {"org.gnome.desktop.peripherals.gschema.xml", "org.gnome.desktop.enums.xml"}) {
            fs::copy_file(installed / file, path_ / file);
        }
        compiled_ = ProcessRunner().run({"glib-compile-schemas", path_.string()}).has_value();
    }
    ~SchemaDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    bool compiled() const { return compiled_; }

  private:
    fs::path path_;
    bool compiled_ = false;
};

const SchemaDir& schemaDir() {
    static const SchemaDir dir;
    return dir;
}

void BM_GSettingsInProcess(benchmark::State& state) {
    if (!schemaDir().compiled()) {
        state.SkipWithError("glib-compile-schemas failed");
        return;
    }
    auto settings = makeGSettingsSettings(GSettingsDesktop::Gnome, {schemaDir().path(), true});
    std::size_t turn = 0;
    for (auto _ : state) {
        const DesktopOutcome outcome = setDesktopSettings(*settings, kSpeeds[turn++ % 2], 3);
        benchmark::DoNotOptimize(outcome);
    }
}
BENCHMARK(BM_GSettingsInProcess)->Unit(benchmark::kMicrosecond);

// The former step: "gsettings get", parse, "gsettings set".
void BM_SpawnGsettings(benchmark::State& state) {
    if (!schemaDir().compiled()) {
        state.SkipWithError("glib-compile-schemas failed");
        return;
    }
    ::setenv("GSETTINGS_SCHEMA_DIR", schemaDir().path().c_str(), 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ProcessRunner runner;
    std::size_t turn = 0;
    for (auto _ : state) {
        const std::optional<std::string> current =
            runner.run({"gsettings", "get", kSchema, "speed"});
        if (!current || !parseAcceleration(*current)) {
            state.SkipWithError("gsettings get failed");
            break;
        }
        const std::string value = formatAcceleration(accelerationOfSpeed(kSpeeds[turn++ % 2]));
        if (!runner.run({"gsettings", "set", kSchema, "speed", value})) {
            state.SkipWithError("gsettings set failed");
            break;
        }
    }
}
BENCHMARK(BM_SpawnGsettings)->Unit(benchmark::kMillisecond);

// In-process against spawned gsettings, when both ran.
void printSummary(const mdx::bench::SummaryReporter& reporter) {
    const double inProcess = reporter.nanoseconds("BM_GSettingsInProcess");
    const double spawned = reporter.nanoseconds("BM_SpawnGsettings");
    if (inProcess > 0 && spawned > 0) {
        std::printf(
            "summary: desktop-settings step in-process %.1f us, spawning gsettings %.2f ms: "
            "%.0fx faster (target: at least 20x and under 1 ms)\n",
            inProcess / 1e3, spawned / 1e6, spawned / inProcess);
    }
}

}  // namespace

MDX_BENCHMARK_MAIN_WITH_REPORTER(printSummary)
