// ApplyProfile through the session bus service of a resident `mdx-gmouse run --simulate`, from
// the call to the moment the mouse has the fifteenth report (the report log, followed as the
// program writes it), against `mdx-gmouse apply --profile N` as a new process on the same data
// folder and simulated mouse, start to end: the baseline a script paid before there was a
// service. Target: the call is at least 20 times faster. The call's reply, which also waits
// for config.ini to be stored on disk, is printed beside it.
//
// Then the idle cost of the service: context switches per second of its thread, and of the
// whole resident process, while nothing happens. Target: 0 for the service's thread.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "source_paths.h"
#include "support/mouse_bus_client.h"
#include "support/private_bus.h"
#include "support/report_log_follower.h"
#include "support/spawned_program.h"
#include "support/summary_reporter.h"

namespace {

namespace fs = std::filesystem;

constexpr auto kIdleWindow = std::chrono::seconds(3);
constexpr int kReportsPerApply = 15;

struct BenchFolder {
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "mdx-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        fs::create_directory(data());
        fs::create_directory(runtime());
        fs::permissions(runtime(), fs::perms::owner_all);
    }
    ~BenchFolder() { fs::remove_all(dir); }
    fs::path data() const { return dir / "data"; }
    fs::path runtime() const { return dir / "xdg"; }
    fs::path log() const { return dir / "reports.jsonl"; }
    fs::path dir;
};

BenchFolder& folder() {
    static BenchFolder instance;
    return instance;
}

// Starts the program on the bench's folders; extraEnv adds to a minimal environment.
pid_t spawnProgram(std::vector<std::string> words, const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> env{"XDG_RUNTIME_DIR=" + folder().runtime().string(),
                                 "HOME=" + folder().dir.string(), "PATH=/usr/bin:/bin"};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return mdx::test::spawnProgram(std::move(words), std::move(env));
}

// The resident program on a private bus, serving the service.
struct Resident {
    mdx::test::PrivateBus bus;
    mdx::test::MouseBusClient client{bus.address()};
    pid_t pid = -1;

    bool start() {
        pid = spawnProgram({"run", "--simulate", "--report-log", folder().log().string(),
                            "--data-dir", folder().data().string()},
                           {"DBUS_SESSION_BUS_ADDRESS=" + bus.address()});
        return pid > 0 && mdx::test::waitUntil([&] { return client.nameOwned(); });
    }
    ~Resident() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

std::unique_ptr<Resident> resident;

// The baseline, with no instance running: each run is a whole process that opens the
// simulated mouse, applies and ends.
void BM_ApplyAsNewProcess(benchmark::State& state) {
    int profile = 1;
    for (auto _ : state) {
        profile = profile % 5 + 1;
        if (!mdx::test::ranToSuccess(spawnProgram(
                {"apply", "--profile", std::to_string(profile), "--simulate", "--report-log",
                 folder().log().string(), "--data-dir", folder().data().string()}))) {
            state.SkipWithError("apply failed");
            break;
        }
    }
}

void BM_ApplyProfileThroughBus(benchmark::State& state) {
    using Clock = mdx::bench::ReportLogFollower::Clock;
    if (!resident) {
        resident = std::make_unique<Resident>();
        if (!resident->start()) {
            state.SkipWithError("the resident program did not serve the bus");
            return;
        }
    }
    mdx::bench::ReportLogFollower follower(folder().log());
    if (!follower.ok()) {
        state.SkipWithError("cannot follow the report log");
        return;
    }
    std::size_t reports = follower.count();
    double replySeconds = 0;
    int profile = 1;
    for (auto _ : state) {
        profile = profile % 5 + 1;
        const Clock::time_point called = Clock::now();
        if (!resident->client.call("ApplyProfile", static_cast<std::uint32_t>(profile)).ok()) {
            state.SkipWithError("ApplyProfile failed");
            return;
        }
        replySeconds += std::chrono::duration<double>(Clock::now() - called).count();
        reports += kReportsPerApply;
        const std::optional<Clock::time_point> fifteenth = follower.landed(reports);
        if (!fifteenth) {
            state.SkipWithError("the report log does not hold fifteen reports per call");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(*fifteenth - called).count());
    }
    state.counters["reply_ms"] = replySeconds * 1e3 / static_cast<double>(state.iterations());
}

// Context switches of the resident's threads, by name (the service's thread is "mdx-bus").
long long switchesOf(pid_t pid, bool serviceOnly) {
    long long total = 0;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : fs::directory_iterator(tasks)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (serviceOnly && name != "mdx-bus") {
            continue;
        }
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("voluntary_ctxt_switches:") ||
                line.starts_with("nonvoluntary_ctxt_switches:")) {
                total += std::stoll(line.substr(line.find(':') + 1));
            }
        }
    }
    return total;
}

void BM_IdleWakeups(benchmark::State& state) {
    if (!resident || resident->pid <= 0) {
        state.SkipWithError("the resident program is not running");
        return;
    }
    for (auto _ : state) {
        const long long service = switchesOf(resident->pid, true);
        const long long all = switchesOf(resident->pid, false);
        std::this_thread::sleep_for(kIdleWindow);
        const double seconds = std::chrono::duration<double>(kIdleWindow).count();
        state.counters["service_per_s"] =
            static_cast<double>(switchesOf(resident->pid, true) - service) / seconds;
        state.counters["process_per_s"] =
            static_cast<double>(switchesOf(resident->pid, false) - all) / seconds;
        state.SetIterationTime(seconds);
    }
}

BENCHMARK(BM_ApplyAsNewProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyProfileThroughBus)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleWakeups)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Fills the data folder before anything is timed.
    if (!mdx::test::ranToSuccess(spawnProgram({"show", "--data-dir", folder().data().string()}))) {
        std::fprintf(stderr, "cannot run %s\n", MDX_BINARY);
        return 1;
    }
    mdx::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    resident.reset();
    const double process = reporter.milliseconds("BM_ApplyAsNewProcess");
    const double bus = reporter.milliseconds("BM_ApplyProfileThroughBus");
    if (process > 0 && bus > 0) {
        const double reply = reporter.counter("BM_ApplyProfileThroughBus", "reply_ms");
        std::printf(
            "\nApplyProfile through the bus: the fifteenth report %.3f ms after the call, vs apply "
            "as a new process %.3f ms: %.1fx faster (target: at least 20x)\n"
            "the call's reply, after config.ini is stored: %.3f ms (%.1fx)\n",
            bus, process, process / bus, reply, reply > 0 ? process / reply : 0.0);
    }
    if (reporter.nanoseconds("BM_IdleWakeups") > 0) {
        std::printf(
            "idle: the service's thread %.2f wakeups/s (target: 0), the whole resident "
            "process %.2f/s\n",
            reporter.counter("BM_IdleWakeups", "service_per_s"),
            reporter.counter("BM_IdleWakeups", "process_per_s"));
    }
    benchmark::Shutdown();
    return 0;
}
