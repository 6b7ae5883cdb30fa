#pragma once

// The built program run as a user runs it next to a resident `run`: a data folder and a private
// runtime folder of the test's own, processes started without a shell (so a test can run
// several at once) and the reports the simulated mouse took.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/patience.h"
#include "support/report_log.h"
#include "support/spawned_program.h"
#include "support/temp_dir.h"

namespace mdx::test {

class ResidentFolder {
  public:
    ResidentFolder() {
        std::filesystem::create_directories(data());
        std::filesystem::create_directories(runtime());
        std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
    }

    std::filesystem::path data() const { return dir_ / "data"; }
    std::filesystem::path config() const { return data() / "config.ini"; }
    std::filesystem::path runtime() const { return dir_ / "xdg"; }
    std::filesystem::path reportLog() const { return dir_ / "reports.jsonl"; }
    std::filesystem::path residentErrors() const { return dir_ / "resident.err"; }

    // Starts the program; its standard error goes to errors (appended).
    pid_t spawn(std::vector<std::string> words, const std::filesystem::path& errors,
                const std::vector<std::string>& extraEnv = {}) const {
        std::vector<std::string> env{"XDG_RUNTIME_DIR=" + runtime().string(),
                                     "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
                                     "HOME=" + dir_.path().string(), "PATH=/usr/bin:/bin"};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        return spawnProgram(std::move(words), std::move(env), errors);
    }

    // The exit status, or -1 when the process did not end in time (it is killed then).
    static int exitStatus(pid_t pid) {
        if (pid < 0) {
            return -1;
        }
        int status = 0;
        if (waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; },
                      std::chrono::milliseconds(2))) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }

    // Runs a command to its end; its standard error goes to errors.
    int run(std::vector<std::string> words, const std::filesystem::path& errors) const {
        return exitStatus(spawn(std::move(words), errors));
    }
    // The same with --data-dir of this folder.
    int runInData(std::vector<std::string> words, const std::filesystem::path& errors) const {
        words.push_back("--data-dir");
        words.push_back(data().string());
        return run(std::move(words), errors);
    }

    // `run --simulate` resident, logging what the mouse takes.
    pid_t startResident(std::vector<std::string> extra = {}) const {
        std::vector<std::string> words{"run",          "--simulate",
                                       "--report-log", reportLog().string(),
                                       "--data-dir",   data().string()};
        words.insert(words.end(), extra.begin(), extra.end());
        return spawn(words, residentErrors());
    }

    // The "data" of each logged report, in order.
    std::vector<std::string> loggedReports() const { return test::loggedReports(reportLog()); }

    const TempDir& dir() const { return dir_; }

  private:
    TempDir dir_;
};

}  // namespace mdx::test
