// Staying alive with the simulated mouse: unplug and plug through `sim`, and the resume from
// suspend told by a fake logind on a private bus.

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/sim_control.h"
#include "device/simulated_mouse.h"
#include "profile/profile_io.h"
#include "session/session.h"
#include "source_paths.h"
#include "support/fake_settings.h"
#include "support/patience.h"
#include "support/private_bus.h"
#include "support/report_log.h"
#include "support/served_bus.h"
#include "support/session_data.h"
#include "system/sleep_watcher.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;
using test::featureReports;

// The same number serves as the index into buttonFunction and, turned into text, as the button
// named in the press and release commands, so the profile and the simulated click stay in step.
constexpr int kConsumerButton = 2;
constexpr std::uint8_t kAcHome = 21;
// A bus nobody listens on: the resume part says so once and the rest goes on.
constexpr const char* kNoBus = "unix:path=/nonexistent/bus";

using test::noRealMouse;

// The session calls it from its own threads; a test waits for the repaint each change asks for.
class WaitingNotifier final : public Notifier {
  public:
    // The view may point to text that goes away after the call, so a copy is kept.
    void showMessage(std::string_view text) override {
        std::lock_guard lock(lock_);
        messages_.emplace_back(text);
    }
    // What a test waits for changes outside this lock. Taking it here still matters: a waiter
    // holds it from testing its condition until it sleeps, so the wake-up cannot fall in between
    // and be lost.
    void requestRepaint() override {
        std::lock_guard lock(lock_);
        changed_.notify_all();
    }
    // The flag is set under the lock, which is released before the notification so that a woken
    // waiter can take it at once.
    void requestExit() override {
        {
            std::lock_guard lock(lock_);
            exitRequested_ = true;
        }
        changed_.notify_all();
    }
    // Checked again at each repaint: the session asks for one after each change.
    template <class Done>
    void waitUntil(Done done) {
        // done() runs with lock_ held, so it must not call exitRequested() or messages(): both
        // take the same non-recursive mutex.
        std::unique_lock lock(lock_);
        changed_.wait(lock, done);
    }
    bool exitRequested() {
        std::lock_guard lock(lock_);
        return exitRequested_;
    }
    // Returns a copy made under the lock, so a test can look through it while session threads add
    // more.
    std::vector<std::string> messages() {
        std::lock_guard lock(lock_);
        return messages_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool exitRequested_ = false;
    std::vector<std::string> messages_;
};

// The order of the members matters. dir comes first because the paths after it are built from it,
// and session comes last so that it is destroyed before the notifier it points to.
class StayAliveTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    test::ScopedRuntimeDir runtime{dir.path() / "runtime"};
    fs::path data = dir.path() / "data";
    fs::path log = dir.path() / "reports.jsonl";
    fs::path socket;
    WaitingNotifier notifier;
    std::unique_ptr<Session> session;

    // The data files must be in place before startSession loads the settings from them. A failed
    // assertion here makes GoogleTest skip the test body but still run TearDown.
    void SetUp() override {
        test::copyShippedDataFiles(data);
        const Result<fs::path> found = simSocketPath();
        ASSERT_TRUE(found);
        socket = *found;
    }

    // A simulated session whose button 2 sends AC Home, started as the program starts it.
    void startSession(bool stay, const std::string& sleepBus = kNoBus) {
        // The notifier is set before the workers start, so what they report has somewhere to go.
        // The button is changed after the settings are loaded and before apply(), which then sends
        // it with the rest of the profile.
        session = std::make_unique<Session>(MouseOptions{true, log},
                                            DataPaths(data, fs::path(MDX_SOURCE_DIR) / "res/skins"),
                                            noRealMouse);
        session->setNotifier(&notifier);
        session->startWorkers();
        session->loadSettings();
        session->profiles().profile().update(
            [](MouseProfile& profile) { profile.buttonFunction[kConsumerButton] = kAcHome; });
        session->setStayAlive(stay, sleepBus);
        // The ASSERT macros return from this helper alone, which is why it has to be void.
        ASSERT_TRUE(session->openMouse());
        ASSERT_TRUE(session->apply());
    }
    // session is null when SetUp failed before a test could start one. The notifier stays attached
    // through the exit sequence and is detached before the fixture's members go away.
    void TearDown() override {
        if (session) {
            session->exitSequence();
            session->setNotifier(nullptr);
        }
    }

    // Counts over the whole life of the simulated mouse, not since the last click.
    std::size_t consumerEvents() {
        std::size_t count = 0;
        for (const HostEvent& event : session->simulatedMouse()->hostEvents()) {
            count += event.kind == HostEvent::Kind::Consumer ? 1 : 0;
        }
        return count;
    }
    // The workers read the press: the computer gets the consumer key.
    void clickConsumerButtonAndWait(std::size_t expectedEvents) {
        const std::string button = std::to_string(kConsumerButton);
        ASSERT_EQ(sendSimCommand(socket, "press " + button).outcome, SimReply::Outcome::Ok);
        ASSERT_EQ(sendSimCommand(socket, "release " + button).outcome, SimReply::Outcome::Ok);
        // The wait accepts a surplus so that it can end; the equality check after it then rejects
        // one. expectedEvents is the total since the start, so a second click expects 2.
        test::waitUntil([&] { return consumerEvents() >= expectedEvents; },
                        std::chrono::milliseconds(1));
        ASSERT_EQ(consumerEvents(), expectedEvents) << "the workers did not read the press";
    }
};

TEST_F(StayAliveTest, EachReplugReappliesTheProfileAndRestartsTheWorkers) {
    startSession(true);
    const std::vector<std::string> applied = featureReports(log);
    // One apply writes 15 feature reports, the unit in which the counts in these tests are
    // reckoned.
    ASSERT_EQ(applied.size(), 15u);
    const SimulatedMouseState set = session->simulatedMouse()->state();
    clickConsumerButtonAndWait(1);
    // A click may add reports of its own. They are measured here, after applied was taken, so that
    // applied holds nothing but the apply.
    const std::size_t reportsPerClick = featureReports(log).size() - applied.size();

    for (int round = 1; round <= 3; ++round) {
        const std::size_t before = featureReports(log).size();
        ASSERT_EQ(sendSimCommand(socket, "unplug").outcome, SimReply::Outcome::Ok);
        // The removal must be noticed before the plug command; otherwise hasMouse() could still be
        // true from before and say nothing about the new connection.
        notifier.waitUntil([&] { return !session->hasMouse(); });

        ASSERT_EQ(sendSimCommand(socket, "plug").outcome, SimReply::Outcome::Ok);
        notifier.waitUntil(
            [&] { return session->hasMouse() && featureReports(log).size() >= before + 15; });
        const std::vector<std::string> reports = featureReports(log);
        // The exact count catches a second apply, and it also makes sure that there are 15 reports
        // to step back over in the next check.
        ASSERT_EQ(reports.size(), before + 15) << "round " << round;
        EXPECT_EQ(std::vector(reports.end() - 15, reports.end()), applied) << "round " << round;
        EXPECT_EQ(session->simulatedMouse()->state(), set) << "round " << round;

        // One click came before the loop, so round 1 expects 2 consumer events in all and round 3
        // expects 4. The click shows that the workers run again on the new connection.
        clickConsumerButtonAndWait(static_cast<std::size_t>(round) + 1);
        EXPECT_EQ(featureReports(log).size(), before + 15 + reportsPerClick);
    }
    EXPECT_FALSE(notifier.exitRequested());
}

TEST_F(StayAliveTest, AnApplyWhileTheMouseIsUnpluggedIsStoredAndFailsNothing) {
    startSession(true);
    ASSERT_EQ(sendSimCommand(socket, "unplug").outcome, SimReply::Outcome::Ok);
    notifier.waitUntil([&] { return !session->hasMouse(); });
    session->profiles().profile().update([](MouseProfile& profile) { profile.ledStatus = 2; });
    // The unplugged simulated mouse refuses every report, as expected of a mouse not there.
    EXPECT_TRUE(session->apply());
    EXPECT_EQ(featureReports(log).size(), 15u) << "only the first apply reached the mouse";
    // Read back from the file, not from the session's memory, to show that the apply stored the
    // change although no mouse took it.
    EXPECT_EQ(
        loadProfile(data / "config.ini", kAppliedConfig, false, UiLanguage::english()).ledStatus,
        2);
}

TEST_F(StayAliveTest, WithoutStayingTheRemovalAsksForTheExitAndPlugChangesNothing) {
    startSession(false);
    ASSERT_EQ(sendSimCommand(socket, "unplug").outcome, SimReply::Outcome::Ok);
    // Checked without a wait: the exit must have been asked for by the time the unplug command is
    // answered.
    EXPECT_TRUE(notifier.exitRequested());
    ASSERT_EQ(sendSimCommand(socket, "plug").outcome, SimReply::Outcome::Ok);
    // Lets an apply wrongly started by the plug finish, so that it would show in the count.
    session->waitForApplies();
    EXPECT_EQ(featureReports(log).size(), 15u);
}

TEST_F(StayAliveTest, AMissingBusIsSaidOnceAndStayingAliveStillWorks) {
    startSession(true);
    EXPECT_TRUE(notifier.messages().empty()) << "the missing bus goes to standard error only";
    ASSERT_EQ(sendSimCommand(socket, "unplug").outcome, SimReply::Outcome::Ok);
    notifier.waitUntil([&] { return !session->hasMouse(); });
    ASSERT_EQ(sendSimCommand(socket, "plug").outcome, SimReply::Outcome::Ok);
    // 15 reports from the first apply and 15 from the one after the plug. The wait ends at 30, and
    // the exact check after waitForApplies() would show any beyond that.
    notifier.waitUntil([&] { return featureReports(log).size() >= 30u; });
    session->waitForApplies();
    EXPECT_EQ(featureReports(log).size(), 30u);
}

// A private bus of dbus-daemon for the test, and a fake logind on it that sends PrepareForSleep.
class SleepBus {
  public:
    bool serving() const { return logind_.serving(); }
    const std::string& error() const { return logind_.error(); }
    const std::string& address() const { return bus_.address(); }

    void prepareForSleep(bool sleeping) {
        // run() hands the lambda the fake logind's bus and gives back its result. As usual in
        // sd-bus, a negative number is an errno with its sign changed, hence strerror(-sent).
        const int sent = logind_.run([sleeping](sd_bus* bus) {
            const int emitted =
                sd_bus_emit_signal(bus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                   "PrepareForSleep", "b", static_cast<int>(sleeping));
            // Emitting may just queue the signal; the flush writes it out before the test goes on
            // to wait for its effect.
            return emitted < 0 ? emitted : sd_bus_flush(bus);
        });
        ASSERT_GE(sent, 0) << std::strerror(-sent);
    }

  private:
    // Declared before logind_, which needs its address to connect and is destroyed first, while
    // the bus still runs.
    test::PrivateBus bus_;
    test::ServedBus logind_{bus_.address(), "org.freedesktop.login1"};
};

TEST_F(StayAliveTest, AResumeFromSuspendAppliesTheProfileAgain) {
    SleepBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon could not be started";
    ASSERT_TRUE(bus.serving()) << bus.error();
    startSession(true, bus.address());
    const std::vector<std::string> applied = featureReports(log);
    ASSERT_EQ(applied.size(), 15u);

    // Each resume applies and then asks for a repaint; going to sleep does neither.
    for (int resume = 1; resume <= 2; ++resume) {
        bus.prepareForSleep(true);
        bus.prepareForSleep(false);
        // The first resume brings the total to 30 and the second to 45. Were the going to sleep to
        // apply too, the total would go past that and fail the exact check below.
        notifier.waitUntil([&] { return featureReports(log).size() >= 15u * (resume + 1); });
        session->waitForApplies();
        const std::vector<std::string> reports = featureReports(log);
        ASSERT_EQ(reports.size(), 15u * (resume + 1)) << "resume " << resume;
        EXPECT_EQ(std::vector(reports.end() - 15, reports.end()), applied);
    }
}

TEST(SleepWatcher, ABusThatCannotBeReachedIsAnError) {
    // The callback can be empty, since no watcher comes into being to call it.
    const Result<std::unique_ptr<SleepWatcher>> watcher = SleepWatcher::start(kNoBus, [] {});
    ASSERT_FALSE(watcher);
    EXPECT_NE(watcher.message().find("system bus"), std::string::npos) << watcher.message();
}

}  // namespace
}  // namespace mdx
