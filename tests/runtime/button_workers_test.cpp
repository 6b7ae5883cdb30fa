// The two workers taking turns: one reads while the other carries out an action, presses one
// after another, and stopping in every state.

#include "runtime/button_workers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/recording_notifier.h"
#include "support/runtime_fakes.h"

namespace mdx {
namespace {

using test::SentReport;

struct WorkersFixture {
    explicit WorkersFixture(StepTimer& timer) : timer(timer) {}

    ActionState state;
    SharedProfile profile;
    test::FakeStepTimer clockForRecords;
    test::RecordingOutput output{clockForRecords};
    test::FakeMacroSource macros;
    test::RecordingStore store;
    test::RecordingLauncher launcher;
    test::RecordingNotifier notifier;
    StepTimer& timer;
    test::QueueTransport transport;
    DeviceEventReader reader{state, profile};
    ActionExecutor executor{{state, profile, macros, output, store, launcher, notifier, timer}};
    ButtonWorkers workers{state, reader, executor};

    void setFunction(int button, ButtonFunction code) {
        profile.update([&](MouseProfile& p) { p.buttonFunction[button] = code; });
    }
    void waitUntilIdle() {
        while (state.executorBusy.load() != 0) {
            std::this_thread::yield();
        }
    }
    std::vector<std::string> sent() const {
        std::vector<std::string> what;
        for (const SentReport& report : output.reports()) {
            what.push_back(report.what);
        }
        return what;
    }
};

std::vector<std::uint8_t> pressReport(std::uint8_t code) {
    return {6, code, 0x01, 0, 0, 0, 0, 0};
}
std::vector<std::uint8_t> releaseReport(std::uint8_t code) {
    return {6, code, 0x80, 0, 0, 0, 0, 0};
}

TEST(ButtonWorkersTest, WaitForTheMouseThenCarryOutAPress) {
    test::FakeStepTimer timer;
    WorkersFixture f(timer);
    f.setFunction(3, 29);
    f.workers.start();  // before the mouse is open, as at start-up
    f.transport.push(pressReport(0xF5));
    f.workers.attach(f.transport);
    ASSERT_TRUE(f.output.waitForReports(1));
    f.workers.stop();  // one worker is blocked in the read: stop must wake it
    EXPECT_EQ(f.output.reports(), (std::vector<SentReport>{{0, "consumer 0cd"}}));
    EXPECT_EQ(f.state.executorBusy, 0);
    EXPECT_EQ(f.state.stopRequested, 0);
}

TEST(ButtonWorkersTest, TakeTurnsOverManyPresses) {
    // Each press moves reading to the other worker; none may be lost or left waiting.
    test::FakeStepTimer timer;
    WorkersFixture f(timer);
    f.setFunction(0, 21);
    f.setFunction(1, 22);
    f.workers.start();
    f.workers.attach(f.transport);
    constexpr int kPresses = 200;
    std::vector<std::string> expected;
    for (int i = 0; i < kPresses; ++i) {
        const auto code = static_cast<std::uint8_t>(0xF1 + i % 2);
        f.transport.push(pressReport(code));
        f.transport.push(releaseReport(code));
        ASSERT_TRUE(f.output.waitForReports(static_cast<std::size_t>(i + 1))) << "press " << i;
        f.waitUntilIdle();
        expected.push_back(i % 2 == 0 ? "consumer 223" : "consumer 183");
    }
    f.workers.stop();
    EXPECT_EQ(f.sent(), expected);
}

TEST(ButtonWorkersTest, TheOtherWorkerReadsTheStopOfARunningMacro) {
    // Macro mode 1 repeats while the button is held; its release is read by the worker that is
    // not playing, and the macro ends after the pass in progress.
    test::FakeStepTimer timer;
    WorkersFixture f(timer);
    f.setFunction(0, 41);
    f.profile.update([](MouseProfile& p) { p.macroMode = 1; });
    f.macros.user[0] = test::makeMacro({{4, 1, 20}, {4, 2, 20}});
    // The first wait is for the first step, due at once; the second follows its report.
    int waits = 0;
    timer.onWait = [&](StepTimer::Clock::time_point) {
        if (++waits == 2) {
            f.transport.push(releaseReport(0xF1));
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (f.state.stopRequested.load() == 0 && std::chrono::steady_clock::now() < limit) {
                std::this_thread::yield();
            }
            EXPECT_EQ(f.state.stopRequested, 1) << "nobody read the release";
        }
    };
    f.workers.start();
    f.workers.attach(f.transport);
    f.transport.push(pressReport(0xF1));
    ASSERT_TRUE(f.output.waitForReports(4));
    f.waitUntilIdle();
    f.workers.stop();
    EXPECT_EQ(f.sent(), (std::vector<std::string>{"key 4 1", "key 4 2", "buttons", "keys"}));
}

TEST(ButtonWorkersTest, StopInTheMiddleOfALongMacroReleasesEverything) {
    SteadyStepTimer realTimer;
    WorkersFixture f(realTimer);
    f.setFunction(0, 41);
    f.macros.user[0] = test::makeMacro({{4, 1, 65535}, {4, 2, 65535}}, 1, 65535);
    f.workers.start();
    f.workers.attach(f.transport);
    f.transport.push(pressReport(0xF1));
    ASSERT_TRUE(f.output.waitForReports(1));
    const auto before = std::chrono::steady_clock::now();
    f.workers.stop();
    const auto took = std::chrono::steady_clock::now() - before;
    RecordProperty(
        "stop_us",
        std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
    // The step waits 65 s: a wait that the stop cannot interrupt holds it that long. The bound
    // leaves a loaded machine, or a sanitizer, half a minute.
    EXPECT_LT(took, std::chrono::seconds(30));
    EXPECT_EQ(f.sent(), (std::vector<std::string>{"key 4 1", "buttons", "keys"}));
}

TEST(ButtonWorkersTest, StopBeforeAnyMouseIsAttached) {
    test::FakeStepTimer timer;
    WorkersFixture f(timer);
    f.workers.start();
    f.workers.stop();
    EXPECT_EQ(f.state.executorBusy, 0);
}

TEST(ButtonWorkersTest, EndWhenTheMouseIsGoneAlsoDuringAnAction) {
    SteadyStepTimer realTimer;
    WorkersFixture f(realTimer);
    f.setFunction(0, 41);
    f.macros.user[0] = test::makeMacro({{4, 1, 30}, {4, 2, 30}});
    f.workers.start();
    f.workers.attach(f.transport);
    f.transport.push(pressReport(0xF1));
    ASSERT_TRUE(f.output.waitForReports(1));
    f.transport.unplug();
    // The macro still ends with its release reports; then neither worker reads again.
    ASSERT_TRUE(f.output.waitForReports(4));
    f.waitUntilIdle();
    f.workers.stop();
    EXPECT_EQ(f.sent(), (std::vector<std::string>{"key 4 1", "key 4 2", "buttons", "keys"}));
}

}  // namespace
}  // namespace mdx
