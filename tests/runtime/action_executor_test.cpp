// The executor's handling of one press: follow-ups and software functions.

#include "runtime/action_executor.h"

#include <gtest/gtest.h>

#include "device/command_tables.h"
#include "support/recording_notifier.h"
#include "support/runtime_fakes.h"

namespace mdx {
namespace {

using test::SentReport;

// Wires an executor to recording fakes. The executor works on these same objects, so changes a
// test makes later take effect; they must therefore be declared before it, and timer before
// output. Being a plain struct, it can be built afresh for each row of a table.
struct ExecutorFixture {
    ActionState state;
    SharedProfile profile;
    test::FakeStepTimer timer;
    test::RecordingOutput output{timer};
    test::FakeMacroSource macros;
    test::RecordingStore store;
    test::RecordingLauncher launcher;
    test::RecordingNotifier notifier;
    ActionExecutor executor{{state, profile, macros, output, store, launcher, notifier, timer}};
    std::stop_source shutdown;

    void setFunction(int button, ButtonFunction code) {
        profile.update([&](MouseProfile& p) { p.buttonFunction[button] = code; });
    }
    // The reader's hand-over of a press of button, then the executor's run of it.
    void press(int button, std::uint8_t value = 1) {
        // reportIndex turns the button number into the offset that its event code carries. The
        // value is the report's second byte, which a DPI button uses for its stage.
        state.publishPress(static_cast<std::uint8_t>(0xF0 + reportIndex[button]), value);
        // Runs on the calling thread, so its effects can be checked as soon as press returns.
        // finishAction then closes this press before the next one is published.
        executor.runAction(shutdown.get_token());
        state.finishAction();
    }
};

// All eight functions are set before the first press, so a wrong lookup would send another
// button's key instead of nothing.
TEST(ActionExecutorTest, EachButtonCarriesOutItsOwnFunction) {
    // Button i gets consumer key 21 + i; its event code must pick exactly that button.
    ExecutorFixture f;
    for (int button = 0; button < kButtonCount; ++button) {
        f.setFunction(button, 21 + button);
    }
    for (int button = 0; button < kButtonCount; ++button) {
        f.press(button);
    }
    const std::vector<SentReport> expected{
        {0, "consumer 223"}, {0, "consumer 183"}, {0, "consumer 18a"}, {0, "consumer 0e9"},
        {0, "consumer 0ea"}, {0, "consumer 0b6"}, {0, "consumer 0b5"}, {0, "consumer 0e2"}};
    EXPECT_EQ(f.output.reports(), expected);
}

// The rows take both ends of each range and the codes next to them. Codes 31 to 38 select constant
// macro slot code - 31 and 41 to 52 user slot code - 41, so 52 must play slot 11. Codes 20 and 53,
// just outside the ranges, must do nothing.
TEST(ActionExecutorTest, SoftwareFunctionsByCode) {
    struct Case {
        ButtonFunction code;
        std::vector<std::string> reports;
        std::vector<Program> launched;
    };
    const Case cases[] = {
        {21, {"consumer 223"}, {}},
        {30, {"consumer 192"}, {}},
        {31, {"key 31 1", "buttons", "keys"}, {}},  // constant slot 0
        {38, {"key 38 1", "buttons", "keys"}, {}},  // constant slot 7
        {39, {}, {Program::Calculator}},
        {40, {}, {Program::Terminal}},
        {41, {"key 141 1", "buttons", "keys"}, {}},  // user slot 0
        {52, {"key 152 1", "buttons", "keys"}, {}},  // user slot 11
        // Functions of the mouse itself, and codes without a function.
        {0, {}, {}},
        {1, {}, {}},
        {6, {}, {}},
        {14, {}, {}},
        {20, {}, {}},
        {53, {}, {}},
        {54, {}, {}},
        {-1, {}, {}},
        {1000, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ExecutorFixture f;
        for (int slot = 0; slot < 8; ++slot) {
            // Each slot presses a key of its own, 31 + slot here and 141 + slot for user macros,
            // so the report text reveals both the table and the slot used.
            f.macros.constant[slot] = test::makeMacro({{std::uint8_t(31 + slot), 1, 0}});
        }
        for (int slot = 0; slot < 12; ++slot) {
            f.macros.user[slot] = test::makeMacro({{std::uint8_t(141 + slot), 1, 0}});
        }
        f.setFunction(2, c.code);
        f.press(2);
        std::vector<std::string> sent;
        for (const SentReport& report : f.output.reports()) {
            sent.push_back(report.what);
        }
        EXPECT_EQ(sent, c.reports);
        EXPECT_EQ(f.launcher.launched, c.launched);
        // Neither follow-up flag is set in this fixture, so running a function by itself must not
        // save anything.
        EXPECT_TRUE(f.store.saves.empty());
    }
}

TEST(ActionExecutorTest, UnknownEventCodeDoesNothing) {
    ExecutorFixture f;
    // Every button has a working function, so an event code matched to a wrong button would
    // produce a report.
    f.profile.update([](MouseProfile& p) { p.buttonFunction.fill(21); });
    for (const std::uint8_t code : {0xF7, 0xFA, 0xFF}) {
        f.state.publishPress(code, 1);
        f.executor.runAction(f.shutdown.get_token());
        f.state.finishAction();
    }
    EXPECT_TRUE(f.output.reports().empty());
}

// The level jumps from 0 straight to the 2 in the press, so it is taken over and not counted up.
// Code 6 has no software function, hence no report.
TEST(ActionExecutorTest, DpiPressTakesTheStageFromByte2SavesAndRepaints) {
    ExecutorFixture f;
    f.setFunction(5, 6);
    // The flag says that presses of this button carry a stage; the function code alone does not.
    f.state.dpiButton[5] = 1;
    f.press(5, 2);
    EXPECT_EQ(f.profile.get().dpiLevel, 2);
    EXPECT_EQ(f.store.saves, std::vector<std::string>{"DPI_LEVEL=2"});
    EXPECT_EQ(f.notifier.repaints, 1);
    EXPECT_TRUE(f.output.reports().empty());
}

// Same button and code as above but with the flag left at 0, so the stage in the press is ignored.
TEST(ActionExecutorTest, FollowUpsFollowTheFlagsOfApplyProfile) {
    // The flags, not the code, decide: a DPI code on a button without the flag is not followed.
    ExecutorFixture f;
    f.setFunction(5, 6);
    f.press(5, 3);
    EXPECT_EQ(f.profile.get().dpiLevel, 0);
    EXPECT_TRUE(f.store.saves.empty());
    EXPECT_EQ(f.notifier.repaints, 0);
}

// The new rate is the old one plus one, going from 3 back to 0. The press value is 1 all four
// times and plays no part. Each press saves its own result and repaints once.
TEST(ActionExecutorTest, ReportRatePressesCycle) {
    ExecutorFixture f;
    f.setFunction(6, 14);
    f.state.pollingButton[6] = 1;
    for (int i = 0; i < 4; ++i) {
        f.press(6);
    }
    EXPECT_EQ(f.store.saves, (std::vector<std::string>{"USB_SPEED=1", "USB_SPEED=2", "USB_SPEED=3",
                                                       "USB_SPEED=0"}));
    EXPECT_EQ(f.profile.get().pollingRate, 0);
    EXPECT_EQ(f.notifier.repaints, 4);
}

// The saved list fixes the order of the two follow-ups: stage first, then report rate. Reports are
// recorded in a separate list, so their order relative to the saves is not compared here.
TEST(ActionExecutorTest, BothFollowUpsThenTheFunction) {
    ExecutorFixture f;
    f.setFunction(0, 24);
    f.state.dpiButton[0] = 1;
    f.state.pollingButton[0] = 1;
    f.press(0, 1);
    EXPECT_EQ(f.store.saves, (std::vector<std::string>{"DPI_LEVEL=1", "USB_SPEED=1"}));
    EXPECT_EQ(f.output.reports(), (std::vector<SentReport>{{0, "consumer 0e9"}}));
}

// With mode 1 the macro runs again, and is copied again, until a stop is requested.
TEST(ActionExecutorTest, MacroModeIsTakenFromTheProfile) {
    ExecutorFixture f;
    f.setFunction(1, 41);
    f.profile.update([](MouseProfile& p) { p.macroMode = 1; });
    f.macros.user[0] = test::makeMacro({{4, 1, 0}});
    // The stop has to come from inside the run, because runAction holds this thread until it
    // returns. Raising it during the third copy must end the run without a fourth.
    f.macros.onCopy = [&](int copy) {
        if (copy == 3) {
            f.state.stopRequested = 1;
        }
    };
    f.press(1);
    EXPECT_EQ(f.macros.copies, 3);
}

TEST(ActionExecutorTest, SlowWorkIsAnnouncedOnceAndOnlyWhereTheActionWaits) {
    // The workers hand reading over when told; the first report must not wait for that, and an
    // action that is over once its report is sent must not hand over at all.
    struct Progress {
        // Counts of what had been recorded when the callback ran. The defaulted comparison lets
        // whole lists of calls be checked at once.
        std::size_t reports, launched, saves;
        bool operator==(const Progress&) const = default;
    };
    struct Case {
        const char* what;
        ButtonFunction code;
        bool dpi, polling;
        MacroSlot macro;
        // Its length is how often the callback must run; an empty list means not at all.
        std::vector<Progress> calls;  // what had happened at each call
    };
    const MacroSlot oneStep = test::makeMacro({{4, 1, 0}});
    // A macro announces itself after its first report, hence {1, 0, 0}. Programs and saves are
    // announced before they happen, hence all zeros. In the last row the first follow-up has
    // already made the announcement, so the second follow-up and the macro must not repeat it.
    const Case cases[] = {
        {"consumer key", 21, false, false, oneStep, {}},
        {"no function", 0, false, false, oneStep, {}},
        {"macro: after its first report", 41, false, false, oneStep, {{1, 0, 0}}},
        {"macro of 0 passes", 41, false, false, test::makeMacro({{4, 1, 0}}, 1, 0), {}},
        {"calculator: before starting it", 39, false, false, oneStep, {{0, 0, 0}}},
        {"terminal", 40, false, false, oneStep, {{0, 0, 0}}},
        {"DPI follow-up: before saving", 24, true, false, oneStep, {{0, 0, 0}}},
        {"report-rate follow-up", 24, false, true, oneStep, {{0, 0, 0}}},
        {"both follow-ups and a macro: once", 41, true, true, oneStep, {{0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExecutorFixture f;
        f.setFunction(2, c.code);
        f.state.dpiButton[2] = c.dpi;
        f.state.pollingButton[2] = c.polling;
        // Code 41 plays user slot 0, so the row's macro goes there; rows with other codes do not
        // use it.
        f.macros.user[0] = c.macro;
        std::vector<Progress> calls;
        // Done by hand because press() passes no callback to runAction.
        f.state.publishPress(static_cast<std::uint8_t>(0xF0 + reportIndex[2]), 1);
        f.executor.runAction(f.shutdown.get_token(), [&] {
            calls.push_back(
                {f.output.reports().size(), f.launcher.launched.size(), f.store.saves.size()});
        });
        f.state.finishAction();
        EXPECT_EQ(calls, c.calls);
    }
}

}  // namespace
}  // namespace mdx
