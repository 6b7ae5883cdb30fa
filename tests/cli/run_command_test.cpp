// mdx-gmouse run as a user starts it: the simulated mouse driven with 'mdx-gmouse sim', and
// the exit sequence on a signal and on removal of the mouse.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/resident_process.h"
#include "ini/ini.h"
#include "source_paths.h"
#include "support/patience.h"
#include "support/report_log.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kExitReport = "0720000000000000";

class RunCommand : public testing::Test {
  protected:
    void SetUp() override {
        // English, profile 1: button 1 sends AC Home, pointer speed step 2 (desktop speed 4).
        const fs::path config = data() / "config.ini";
        ASSERT_TRUE(ini::writeStrings(config, std::vector<ini::Write>{
                                                  {"Init", "CurConfig", "1"},
                                                  {"Init", "VER_SEL", "1"},
                                                  {"Config1", "K0", "1"},
                                                  {"Config1", "K1", "21"},
                                                  {"Config1", "DPI_SET_EN0", "1"},
                                                  {"Config1", "DPI_SPEED", "2"},
                                              }));
    }

    fs::path data() const { return folder_.data(); }
    fs::path runtimeDir() const { return folder_.runtime(); }
    fs::path log() const { return folder_.reportLog(); }
    fs::path errors() const { return folder_.dir() / "stderr.txt"; }

    // Starts the program with the test's runtime folder and no desktop to change.
    pid_t spawn(std::vector<std::string> words) {
        const pid_t pid = folder_.spawn(std::move(words), errors());
        EXPECT_GE(pid, 0);
        return pid;
    }
    // Exit status of the process, or -1 when it did not end in time.
    static int exitStatus(pid_t pid) { return test::ResidentFolder::exitStatus(pid); }
    int sim(const std::string& command) {
        std::vector<std::string> words{"sim"};
        std::istringstream in(command);
        for (std::string word; in >> word;) {
            words.push_back(word);
        }
        return exitStatus(spawn(words));
    }

    // The "data" of each logged report, in order.
    std::vector<std::string> loggedReports() { return test::loggedReports(log()); }
    // Waits until the log holds a report for which match holds.
    template <class Match>
    bool waitForReport(Match match) {
        return test::waitUntil([&] { return std::ranges::any_of(loggedReports(), match); });
    }
    std::string desktopSpeed() {
        return ini::readString(data() / "simulated-desktop.ini", "Desktop", "MouseSpeed", 16);
    }
    std::string stderrText() {
        std::ifstream in(errors());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Starts run with the simulated mouse and waits until it applied the profile and the
    // sim socket answers a button press with the button's consumer key.
    pid_t startResident(std::vector<std::string> extra = {}) {
        std::vector<std::string> words{"run",          "--simulate", "--report-log",
                                       log().string(), "--data-dir", data().string()};
        words.insert(words.end(), extra.begin(), extra.end());
        const pid_t pid = spawn(words);
        EXPECT_TRUE(waitForReport([](const std::string& r) { return r.starts_with("0712"); }))
            << stderrText();
        EXPECT_EQ(desktopSpeed(), "4");
        EXPECT_TRUE(test::waitUntil([&] { return sim("press 1") == 0; }));
        EXPECT_EQ(sim("release 1"), 0);
        EXPECT_TRUE(waitForReport([](const std::string& r) { return r.starts_with("07170223"); }));
        return pid;
    }

    // Waits until the log holds count reports starting with prefix; false when it never does,
    // or holds more.
    bool waitForReportCount(std::string_view prefix, std::size_t count) {
        std::size_t seen = 0;
        test::waitUntil([&] {
            seen = std::ranges::count_if(loggedReports(), [prefix](const std::string& report) {
                return report.starts_with(prefix);
            });
            return seen >= count;
        });
        return seen == count;
    }

    test::ResidentFolder folder_;
};

TEST_F(RunCommand, EndsThroughTheExitSequenceOnSignals) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove(log());
        const pid_t pid = startResident();
        kill(pid, signal);
        EXPECT_EQ(exitStatus(pid), 0) << stderrText();
        const auto reports = loggedReports();
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back(), kExitReport);
        EXPECT_EQ(desktopSpeed(), "10");
    }
}

// A run killed during a macro leaves the mouse holding a key: the next start lets go of the
// buttons, then the keys, before it applies the profile.
TEST_F(RunCommand, StartReleasesHeldButtonsAndKeysBeforeTheApply) {
    const pid_t pid = startResident();
    kill(pid, SIGTERM);
    EXPECT_EQ(exitStatus(pid), 0) << stderrText();
    const auto reports = loggedReports();
    ASSERT_GE(reports.size(), 3u);
    EXPECT_TRUE(reports[0].starts_with("071600ff00000000")) << reports[0];
    EXPECT_TRUE(reports[1].starts_with("0715000000000000")) << reports[1];
}

TEST_F(RunCommand, EndsThroughTheExitSequenceWhenTheMouseIsUnplugged) {
    const pid_t pid = startResident();
    EXPECT_EQ(sim("unplug"), 0);
    EXPECT_EQ(exitStatus(pid), 0) << stderrText();
    // The exit sequence ran: the desktop's speed is back. Its exit report reached no mouse, and
    // the log holds only what the mouse took.
    EXPECT_EQ(desktopSpeed(), "10");
    const auto reports = loggedReports();
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(reports.back(), kExitReport);
}

// One report of each apply, and the consumer key button 1 sends.
constexpr std::string_view kApplyReport = "0712";
constexpr std::string_view kAcHomeReport = "07170223";

TEST_F(RunCommand, StayingAliveOutlastsThreeReplugsThenEndsOnASignal) {
    for (const bool fromConfig : {false, true}) {
        SCOPED_TRACE(fromConfig ? "KeepRunning=1" : "--stay");
        fs::remove(log());
        ASSERT_TRUE(ini::writeString(data() / "config.ini", "Options", "KeepRunning",
                                     fromConfig ? "1" : "0"));
        const pid_t pid = startResident(fromConfig ? std::vector<std::string>{}
                                                   : std::vector<std::string>{"--stay"});
        for (std::size_t round = 1; round <= 3; ++round) {
            EXPECT_EQ(sim("unplug"), 0);
            EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "ended on removal";
            EXPECT_EQ(sim("plug"), 0);
            EXPECT_TRUE(waitForReportCount(kApplyReport, round + 1)) << "round " << round;
            EXPECT_EQ(sim("press 1"), 0);
            EXPECT_EQ(sim("release 1"), 0);
            EXPECT_TRUE(waitForReportCount(kAcHomeReport, round + 1)) << "round " << round;
        }
        kill(pid, SIGTERM);
        EXPECT_EQ(exitStatus(pid), 0) << stderrText();
        const auto reports = loggedReports();
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back(), kExitReport);
    }
}

// The mouse's DPI buttons switch its stage; the program follows each switch into the current
// profile's DPI_LEVEL. Stage 1 (DPI_LEVEL 1) is off.
TEST_F(RunCommand, DpiButtonsAndSimDpiStageMoveTheStoredStage) {
    ASSERT_TRUE(ini::writeStrings(data() / "config.ini", std::vector<ini::Write>{
                                                             {"Config1", "K5", "16"},  // DPI Up
                                                             {"Config1", "K6", "15"},  // DPI Down
                                                             {"Config1", "DPI_SET_EN2", "1"},
                                                             {"Config1", "DPI_SET_EN3", "1"},
                                                         }));
    const pid_t pid = startResident({"--stay"});
    const auto storedStage = [&] {
        return ini::readString(data() / "config.ini", "Config1", "DPI_LEVEL", 16);
    };
    const auto waitForStage = [&](const std::string& stage) {
        return test::waitUntil([&] { return storedStage() == stage; });
    };
    const auto click = [&](int button) {
        EXPECT_EQ(sim("press " + std::to_string(button)), 0);
        EXPECT_EQ(sim("release " + std::to_string(button)), 0);
    };
    for (const char* stage : {"2", "3", "0"}) {  // up past the stage that is off, round to 0
        click(5);
        EXPECT_TRUE(waitForStage(stage)) << "up to " << stage << ", stored " << storedStage();
    }
    EXPECT_EQ(sim("dpi-stage 3"), 0);
    EXPECT_TRUE(waitForStage("2")) << storedStage();
    EXPECT_EQ(sim("dpi-stage 2"), 1) << "a stage that is off";
    EXPECT_EQ(sim("dpi-stage 5"), 64);
    EXPECT_EQ(sim("dpi-stage 0"), 64);
    click(6);
    EXPECT_TRUE(waitForStage("0")) << "down past the stage that is off, stored " << storedStage();
    kill(pid, SIGTERM);
    EXPECT_EQ(exitStatus(pid), 0) << stderrText();
}

TEST_F(RunCommand, WithoutAMouseShowsThePromptAndEndsWithStatus2) {
    // No --simulate: the real mouse, which a test machine does not have.
    const pid_t pid = spawn({"run", "--report-log", log().string(), "--data-dir", data().string()});
    EXPECT_EQ(exitStatus(pid), 2);
    EXPECT_NE(stderrText().find("Please plug-in【MIRODEX】USB Mouse"), std::string::npos)
        << stderrText();
    EXPECT_FALSE(fs::exists(log()));
}

TEST_F(RunCommand, RejectsUnknownArguments) {
    EXPECT_EQ(exitStatus(spawn({"run", "--bogus"})), 64);
    EXPECT_EQ(exitStatus(spawn({"run", "extra"})), 64);
}

}  // namespace
}  // namespace mdx
