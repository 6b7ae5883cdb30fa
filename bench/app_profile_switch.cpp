// Application profiles in a resident `mdx-gmouse run --simulate` on a private bus: from the
// moment a focus change has settled (SetActiveApplication plus the settle time) to the first
// report of the new profile in the report log, p50 and p99 (target: p99 under 20 ms); the settle
// time is printed apart. Then the idle cost with the feature on and rules present: wakeups per
// second of the switcher's thread while nothing is in front changes (target: 0), against a
// thread that polls the active window every 250 ms, the baseline of a polling design.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "percentile.h"
#include "source_paths.h"
#include "support/mouse_bus_client.h"
#include "support/private_bus.h"
#include "support/report_log.h"
#include "support/spawned_program.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kSettle = std::chrono::milliseconds(300);
constexpr auto kIdleWindow = std::chrono::seconds(3);
constexpr int kSwitches = 40;

pid_t spawnProgram(std::vector<std::string> words, const fs::path& dir,
                   const std::string& busAddress) {
    return mdx::test::spawnProgram(
        std::move(words), {"XDG_RUNTIME_DIR=" + (dir / "xdg").string(), "HOME=" + dir.string(),
                           "PATH=/usr/bin:/bin", "DBUS_SESSION_BUS_ADDRESS=" + busAddress});
}

long long switchesOf(const fs::path& status) {
    long long total = 0;
    std::ifstream in(status);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("voluntary_ctxt_switches:") ||
            line.starts_with("nonvoluntary_ctxt_switches:")) {
            total += std::stoll(line.substr(line.find(':') + 1));
        }
    }
    return total;
}

// The context switches of the process's thread of that name.
long long threadSwitches(pid_t pid, const std::string& name) {
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string found;
        std::getline(comm, found);
        if (found == name) {
            return switchesOf(task.path() / "status");
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string pattern = (fs::temp_directory_path() / "mdx-bench-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "xdg");
    fs::permissions(dir / "xdg", fs::perms::owner_all);
    const fs::path log = dir / "reports.jsonl";
    mdx::test::PrivateBus bus;
    const std::string data = (dir / "data").string();
    if (!mdx::test::ranToSuccess(
            spawnProgram({"apps", "set", "game", "3", "--data-dir", data}, dir, "")) ||
        !mdx::test::ranToSuccess(spawnProgram({"apps", "on", "--data-dir", data}, dir, ""))) {
        std::fprintf(stderr, "cannot run %s\n", MDX_BINARY);
        return 1;
    }
    mdx::test::MouseBusClient client(bus.address());
    const pid_t resident =
        spawnProgram({"run", "--simulate", "--report-log", log.string(), "--data-dir", data}, dir,
                     bus.address());
    if (resident <= 0 || !mdx::test::waitUntil([&] { return client.nameOwned(); })) {
        std::fprintf(stderr, "the resident program did not serve the bus\n");
        return 1;
    }

    std::vector<double> latencies;
    for (int i = 0; i < kSwitches; ++i) {
        const std::size_t before = mdx::test::featureReports(log).size();
        const Clock::time_point asked = Clock::now();
        client.setActiveApplication(i % 2 == 0 ? "game" : "terminal", "x", 0);
        // Reading the log is the bench's own cost; it sleeps only until the settle is over.
        std::this_thread::sleep_until(asked + kSettle - std::chrono::milliseconds(5));
        while (mdx::test::featureReports(log).size() == before) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const double ms =
            std::chrono::duration<double, std::milli>(Clock::now() - (asked + kSettle)).count();
        latencies.push_back(ms);
        // The rest of the apply, before the next change.
        while (mdx::test::featureReports(log).size() < before + 15) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::printf("settle time: %lld ms (the focus must stay this long before a switch)\n",
                static_cast<long long>(kSettle.count()));
    std::printf(
        "settled focus change to the first report of the new profile: p50 %.2f ms, "
        "p99 %.2f ms over %d switches (target: p99 under 20 ms)\n",
        mdx::bench::percentile(latencies, 0.5), mdx::bench::percentile(latencies, 0.99), kSwitches);

    // Idle, the feature on: nothing changes in front. The reply of the last apply reaches the
    // switcher's thread only after its fifteenth report: let it be taken first.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long long switcherBefore = threadSwitches(resident, "mdx-apps");
    std::atomic<bool> stop = false;
    std::atomic<pid_t> pollerTid = 0;
    std::thread poller([&] {
        pollerTid = gettid();
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));  // the baseline's poll
        }
    });
    while (pollerTid == 0) {
        std::this_thread::yield();
    }
    const fs::path pollerStatus = "/proc/self/task/" + std::to_string(pollerTid) + "/status";
    const long long pollerBefore = switchesOf(pollerStatus);
    std::this_thread::sleep_for(kIdleWindow);
    const double seconds = std::chrono::duration<double>(kIdleWindow).count();
    const double switcher =
        static_cast<double>(threadSwitches(resident, "mdx-apps") - switcherBefore) / seconds;
    const double polling = static_cast<double>(switchesOf(pollerStatus) - pollerBefore) / seconds;
    stop = true;
    poller.join();
    std::printf(
        "idle with application profiles on: the switcher's thread %.2f wakeups/s "
        "(target: 0) vs polling every 250 ms %.2f/s\n",
        switcher, polling);

    kill(resident, SIGTERM);
    waitpid(resident, nullptr, 0);
    fs::remove_all(dir);
    benchmark::Shutdown();
    return 0;
}
