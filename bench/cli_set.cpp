// `mdx-gmouse set` of one value against `mdx-gmouse show`, both as whole processes in the same
// run: set costs one parse and one replacement of config.ini more than reading it.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "source_paths.h"
#include "support/summary_reporter.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct BenchFolder {
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "mdx-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        fs::create_directory(data());
    }
    ~BenchFolder() { fs::remove_all(dir); }
    fs::path data() const { return dir / "data"; }
    fs::path dir;
};

const BenchFolder& folder() {
    static const BenchFolder instance;
    return instance;
}

// Runs the program with the words, its output thrown away; false when it failed.
bool runProgram(std::vector<std::string> words) {
    words.insert(words.begin(), MDX_BINARY);
    words.push_back("--data-dir");
    words.push_back(folder().data().string());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void BM_Show(benchmark::State& state) {
    for (auto _ : state) {
        if (!runProgram({"show"})) {
            state.SkipWithError("show failed");
            break;
        }
    }
}

// Each run changes the value, so every run really replaces the file.
void BM_SetOneValue(benchmark::State& state) {
    bool steady = false;
    for (auto _ : state) {
        steady = !steady;
        if (!runProgram({"set", steady ? "led=steady" : "led=flashing"})) {
            state.SkipWithError("set failed");
            break;
        }
    }
}

BENCHMARK(BM_Show)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetOneValue)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!runProgram({"show"})) {  // fills the data folder before anything is timed
        std::fprintf(stderr, "cannot run %s\n", MDX_BINARY);
        return 1;
    }
    mdx::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double show = reporter.nanoseconds("BM_Show");
    const double set = reporter.nanoseconds("BM_SetOneValue");
    if (show > 0 && set > 0) {
        std::printf("\nset of one value %.2f ms vs show %.2f ms as whole processes: %.2fx\n",
                    set / 1e6, show / 1e6, set / show);
    }
    benchmark::Shutdown();
    return 0;
}
