// loadProfile and saveProfile on the delivered config.ini, and what parsing the file once gains
// over parsing it again for each of the 24 keys.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "ini/ini.h"
#include "profile/profile_io.h"
#include "source_paths.h"
#include "support/run_benchmarks.h"
#include "support/summary_reporter.h"

namespace {

namespace fs = std::filesystem;

struct BenchFiles {
    BenchFiles() {
        std::string pattern = (fs::temp_directory_path() / "mdx-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        const fs::path factory = fs::path(MDX_SOURCE_DIR) / "res" / "config.ini";
        fs::copy_file(factory, readOnly());
        fs::copy_file(factory, written());
        // The cache trusts a file's stamp only once its times are older than the file clock's
        // tick; steady-state reads are measured on a file left alone for longer than that.
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    }
    ~BenchFiles() { fs::remove_all(dir); }
    fs::path readOnly() const { return dir / "loaded.ini"; }
    fs::path written() const { return dir / "saved.ini"; }
    fs::path dir;
};

const BenchFiles& files() {
    static const BenchFiles instance;
    return instance;
}

void BM_LoadProfile(benchmark::State& state) {
    const fs::path file = files().readOnly();
    for (auto _ : state) {
        benchmark::DoNotOptimize(mdx::loadProfile(file, 3, false, mdx::UiLanguage::english()));
    }
}

// The baseline: the same 24 keys, each read on its own with the file opened and parsed again.
void BM_LoadProfileReparsingPerKey(benchmark::State& state) {
    const fs::path file = files().readOnly();
    const std::string section = mdx::configSection(3);
    mdx::ini::setParseCacheEnabled(false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            mdx::loadProfileKeys([&](std::string_view key, std::size_t bufferSize) {
                return mdx::ini::readInt(file, section, key, bufferSize);
            }));
    }
    mdx::ini::setParseCacheEnabled(true);
}

// Saves profile 3 once per iteration, then runs after (a load, or nothing). Each save changes
// one value, so every iteration really replaces the file.
template <typename After>
void saveEachIteration(benchmark::State& state, After after) {
    const fs::path file = files().written();
    mdx::MouseProfile profile = mdx::loadProfile(file, 3, false, mdx::UiLanguage::english());
    for (auto _ : state) {
        profile.fireTime = profile.fireTime == 80 ? 81 : 80;
        if (!mdx::saveProfile(file, 3, profile)) {
            state.SkipWithError("saveProfile failed");
            break;
        }
        after(file);
    }
}

void BM_SaveProfile(benchmark::State& state) {
    saveEachIteration(state, [](const fs::path&) {});
}

// The save button followed by selecting the profile again: a load right after a write.
void BM_SaveThenLoadProfile(benchmark::State& state) {
    saveEachIteration(state, [](const fs::path& file) {
        benchmark::DoNotOptimize(mdx::loadProfile(file, 3, false, mdx::UiLanguage::english()));
    });
}

BENCHMARK(BM_LoadProfile);
BENCHMARK(BM_LoadProfileReparsingPerKey);
BENCHMARK(BM_SaveProfile);
BENCHMARK(BM_SaveThenLoadProfile);

}  // namespace

int main(int argc, char** argv) {
    files();
    mdx::bench::SummaryReporter reporter;
    mdx::bench::runBenchmarks(argc, argv, &reporter);
    const double load = reporter.nanoseconds("BM_LoadProfile");
    const double reparse = reporter.nanoseconds("BM_LoadProfileReparsingPerKey");
    const double save = reporter.nanoseconds("BM_SaveProfile");
    std::printf("\nLoadProfile %.1f us, saveProfile %.1f us, save then load %.1f us\n", load / 1e3,
                save / 1e3, reporter.nanoseconds("BM_SaveThenLoadProfile") / 1e3);
    if (load > 0 && reparse > 0) {
        std::printf("parse once: loadProfile %.1f us vs %.1f us re-parsing per key: %.1fx faster\n",
                    load / 1e3, reparse / 1e3, reparse / load);
    }
    return 0;
}
