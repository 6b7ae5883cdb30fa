/*
 * Runs whole sessions, mostly on the simulated mouse, and judges them by what they leave behind:
 * the reports in the log, the ini files and the messages a notifier received. A test copies the
 * shipped files, loads a session from them, opens the mouse and then asks for applies. Background
 * applies are queued, so waitForApplies or exitSequence must come before the log or the files are
 * read. One apply sends fifteen reports, and the expected counts are built on that number.
 */
#include "session/session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "device/sim_control.h"
#include "device/simulated_mouse.h"
#include "ini/ini.h"
#include "profile/profile_io.h"
#include "source_paths.h"
#include "support/recording_notifier.h"
#include "support/report_log.h"
#include "support/session_data.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;
using test::featureReports;

using test::noRealMouse;

// A data folder with the shipped config.ini and macro files, the user's runtime folder, and a
// session of the simulated mouse behind the report log.
class SessionTest : public ::testing::Test {
  protected:
    // Comes first because the other members build their paths from it.
    test::TempDir dir;
    fs::path data = dir.path() / "data";
    fs::path log = dir.path() / "reports.jsonl";
    test::ScopedRuntimeDir runtime{dir.path() / "runtime"};

    void SetUp() override { test::copyShippedDataFiles(data); }

    // Leaves opening the mouse to the test, since a notifier has to be set before openMouse to
    // receive the messages that come from it.
    std::unique_ptr<Session> simulatedSession() {
        auto session = std::make_unique<Session>(
            MouseOptions{true, log}, DataPaths(data, fs::path(MDX_SOURCE_DIR) / "res/skins"),
            noRealMouse);
        session->loadSettings();
        return session;
    }

    // The fifteen reports one apply of profile number n sends, taken from a session of its own.
    std::vector<std::string> reportsOfProfile(int n) {
        const fs::path other = dir.path() / ("alone" + std::to_string(n));
        // The order test asks for profiles 2 and 3 twice. Clearing the folder keeps the reports of
        // an earlier call out of the result.
        fs::remove_all(other);
        fs::create_directories(other);
        fs::copy_file(data / "config.ini", other / "config.ini");
        const fs::path otherLog = other / "reports.jsonl";
        {
            Session alone(MouseOptions{true, otherLog}, DataPaths(other, other), noRealMouse);
            alone.loadSettings();
            alone.profiles().selectProfile(n);
            EXPECT_TRUE(alone.openMouse());
            EXPECT_TRUE(alone.apply());
        }
        return featureReports(otherLog);
    }
};

// Expects 45 reports, the three separate runs of fifteen joined in the order asked. Mixed, swapped
// or late-read profiles would all give a different list.
TEST_F(SessionTest, BackgroundAppliesRunInTheOrderAskedNeverInterleaved) {
    std::vector<std::string> expected;
    for (const int n : {2, 3, 4}) {
        const std::vector<std::string> one = reportsOfProfile(n);
        ASSERT_EQ(one.size(), 15u);
        expected.insert(expected.end(), one.begin(), one.end());
    }
    // If the two profiles sent the same reports, swapping them would go unnoticed.
    ASSERT_NE(reportsOfProfile(2), reportsOfProfile(3)) << "profiles 2 and 3 must differ";

    auto session = simulatedSession();
    ASSERT_TRUE(session->openMouse());
    std::mutex doneLock;
    std::vector<int> done;
    for (const int n : {2, 3, 4}) {
        // The profile as it is when the apply is asked for is the one sent.
        session->profiles().selectProfile(n);
        // The callback may run on another thread, hence the lock around done. It takes n by value,
        // as the loop variable is gone by the time it runs.
        session->applyInBackground([&done, &doneLock, n](Status status) {
            EXPECT_TRUE(status) << status.message();
            std::lock_guard lock(doneLock);
            done.push_back(n);
        });
    }
    // Changes the selection after all three were queued. An apply that read the profile only when
    // it ran could send profile 5, and CurConfig would not end at 4.
    session->profiles().selectProfile(5);
    session->waitForApplies();
    EXPECT_EQ(done, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(featureReports(log), expected);
    EXPECT_EQ(ini::readInt(data / "config.ini", "Init", "CurConfig", 16), 4);
}

TEST_F(SessionTest, ExitSequenceWaitsForQueuedAppliesThenSendsTheExitReportOnce) {
    auto session = simulatedSession();
    ASSERT_TRUE(session->openMouse());
    session->startWorkers();
    session->applyInBackground();
    session->applyInBackground();
    session->exitSequence();
    session->exitSequence();
    const std::vector<std::string> reports = featureReports(log);
    // Two applies of fifteen reports and one exit report make 31, so the second exitSequence must
    // have sent nothing.
    ASSERT_EQ(reports.size(), 31u);
    EXPECT_EQ(reports.back(), "0720000000000000");
    EXPECT_EQ(ini::readInt(simulatedDesktopFile(data), "Desktop", "MouseSpeed", 16), 10);
}

// openMouse succeeds even though no mouse is found; the reason is kept in mouseProblem. The log
// file must not exist at all, because nothing was ever sent.
TEST_F(SessionTest, WithoutAMouseTheExitSequenceOnlySetsThePointerSpeed) {
    Session session(MouseOptions{false, log}, DataPaths(data, data), noRealMouse);
    ASSERT_TRUE(session.openMouse());
    EXPECT_FALSE(session.hasMouse());
    EXPECT_EQ(session.mouseProblem().kind, MouseProblem::Kind::Other);
    EXPECT_EQ(session.mouseProblem().text, "no mouse in this test");
    session.exitSequence();
    EXPECT_FALSE(fs::exists(log));
}

TEST_F(SessionTest, ServesSimForTheSimulatedMouseAndTheRemovalAsksForTheExit) {
    test::RecordingNotifier notifier;
    auto session = simulatedSession();
    session->setNotifier(&notifier);
    ASSERT_TRUE(session->openMouse());
    ASSERT_NE(session->simulatedMouse(), nullptr);
    const Result<fs::path> found = simSocketPath();
    ASSERT_TRUE(found);
    const fs::path socket = *found;

    // A second session cannot serve the same socket: it says so and goes on without it.
    test::RecordingNotifier secondNotifier;
    auto second = simulatedSession();
    second->setNotifier(&secondNotifier);
    ASSERT_TRUE(second->openMouse());
    ASSERT_EQ(secondNotifier.messages.size(), 1u);
    EXPECT_NE(secondNotifier.messages[0].find("cannot be driven with 'sim'"), std::string::npos);
    second->setNotifier(nullptr);

    EXPECT_EQ(sendSimCommand(socket, "unplug").outcome, SimReply::Outcome::Ok);
    // This session was not told to stay alive, so the unplugging asks for the exit. The request is
    // already counted when the command's reply arrives.
    EXPECT_EQ(notifier.exitRequests, 1);
    session->setNotifier(nullptr);
    session->exitSequence();
    EXPECT_EQ(sendSimCommand(socket, "unplug").outcome, SimReply::Outcome::NotRunning)
        << "the exit sequence stops serving";
}

TEST_F(SessionTest, RestoreDefaultsWritesTheFactoryFilesAndApplies) {
    ASSERT_TRUE(ini::writeString(data / "config.ini", "Config2", "DPI_LEVEL", "3"));
    fs::remove(data / "Macro_EN.dat");
    auto session = simulatedSession();
    ASSERT_TRUE(session->openMouse());
    // Starts as an error, so the test also fails if the callback is never called.
    Status restored = Status::error("not run");
    session->restoreDefaultsInBackground([&restored](Status status) { restored = status; });
    session->waitForApplies();
    ASSERT_TRUE(restored) << restored.message();
    EXPECT_TRUE(fs::exists(data / "Macro_EN.dat"));
    EXPECT_EQ(featureReports(log).size(), 15u);

    // A macro file that cannot be written names itself.
    fs::remove(data / "Macro_EN.dat");
    // A folder under the file's name makes the write fail whatever rights the test runs with.
    fs::create_directory(data / "Macro_EN.dat");
    const Status refused = session->restoreDefaults();
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.message().find("Macro_EN.dat"), std::string::npos) << refused.message();
}

}  // namespace
}  // namespace mdx
