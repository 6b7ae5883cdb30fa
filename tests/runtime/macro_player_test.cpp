// Macro playback on a virtual clock: the exact reports, their times, the pass counts and the
// stop rules.

#include "runtime/macro_player.h"

#include <gtest/gtest.h>

#include "support/runtime_fakes.h"

namespace mdx {
namespace {

using test::SentReport;

using test::kKeyA;
using test::twoStepMacro;
constexpr std::uint8_t kDown = 1;
constexpr std::uint8_t kUp = 2;

// Playback against a clock that moves only when the timer or a hook moves it, which makes exact
// times comparable. The player works on the other members, so it is declared after those it is
// built from.
struct PlayerFixture {
    test::FakeStepTimer timer;
    test::RecordingOutput output{timer};
    test::FakeMacroSource macros;
    std::atomic<int> stopRequested = 0;
    MacroPlayer player{macros, output, timer, stopRequested};
    std::stop_source shutdown;

    // The result is true when playback ran to its own end, including after a stop request or with
    // no passes, and false when the shutdown token cut it short.
    bool play(MacroTable table, int slot, int macroMode) {
        return player.play(table, slot, macroMode, shutdown.get_token());
    }
};

// The first step goes out at once and the second after the 15 ms minimum. Then come the second
// step's 100 ms and 10 ms before each release report: 15 + 100 + 10 = 125, then 135. The next pass
// starts at the time of the last report, so passes are 135 ms apart.
std::vector<SentReport> twoStepPass(long long start) {
    return {{start, "key 4 1"},
            {start + 15, "key 4 2"},
            {start + 125, "buttons"},
            {start + 135, "keys"}};
}

TEST(MacroPlayerTest, TwoStepMacroSendsItsReportsWithTheMinimumWaits) {
    PlayerFixture f;
    f.macros.user[0] = twoStepMacro();
    EXPECT_TRUE(f.play(MacroTable::User, 0, 0));
    EXPECT_EQ(f.output.reports(), twoStepPass(0));
}

TEST(MacroPlayerTest, PassCounts) {
    struct Case {
        const char* name;
        MacroTable table;
        std::uint8_t repeatEnabled;
        std::uint16_t repeatCount;
        int macroMode;
        int passes;
    };
    // The count matters only for user macros in mode 0 with a non-zero repeat flag. A non-zero
    // mode overrides both flag and count, and constant macros play once whatever is set.
    const Case cases[] = {
        {"user, repeat off", MacroTable::User, 0, 7, 0, 1},
        {"user, repeat 3", MacroTable::User, 1, 3, 0, 3},
        {"user, repeat flag 2 counts as on", MacroTable::User, 2, 2, 0, 2},
        {"user, repeat on with count 0", MacroTable::User, 1, 0, 0, 0},
        {"user, held mode", MacroTable::User, 0, 1, 1, kHeldRepeatPasses},
        {"user, held mode ignores the count", MacroTable::User, 1, 3, 1, kHeldRepeatPasses},
        {"constant, repeat settings ignored", MacroTable::Constant, 1, 5, 0, 1},
        {"constant, held mode ignored", MacroTable::Constant, 1, 5, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            macroPassCount(c.table, twoStepMacro(c.repeatEnabled, c.repeatCount), c.macroMode),
            c.passes);
    }
}

TEST(MacroPlayerTest, EveryPassEndsWithReleaseAll) {
    PlayerFixture f;
    f.macros.user[3] = twoStepMacro(1, 3);
    f.play(MacroTable::User, 3, 0);
    std::vector<SentReport> expected;
    for (const long long start : {0, 135, 270}) {
        const auto pass = twoStepPass(start);
        expected.insert(expected.end(), pass.begin(), pass.end());
    }
    EXPECT_EQ(f.output.reports(), expected);
}

TEST(MacroPlayerTest, RepeatCountZeroSendsNothing) {
    PlayerFixture f;
    // Repeat on with count 0 means no pass at all, so not even the release reports go out, yet
    // play still reports a normal end.
    f.macros.user[0] = twoStepMacro(1, 0);
    EXPECT_TRUE(f.play(MacroTable::User, 0, 0));
    EXPECT_TRUE(f.output.reports().empty());
}

TEST(MacroPlayerTest, MacroWithoutStepsStillReleasesAfterEachPass) {
    PlayerFixture f;
    // With no steps, a pass is just two waits of 10 ms, each followed by a release report, so the
    // second pass begins at 20.
    f.macros.user[0] = test::makeMacro({}, 1, 2);
    f.play(MacroTable::User, 0, 0);
    EXPECT_EQ(
        f.output.reports(),
        (std::vector<SentReport>{{10, "buttons"}, {20, "keys"}, {30, "buttons"}, {40, "keys"}}));
}

TEST(MacroPlayerTest, StepWaitsAreTheDelayButAtLeast15Ms) {
    PlayerFixture f;
    // A delay counts from its own step to the next report. 0 and 14 are raised to 15, 15 stays,
    // and 16 is used as it is: 0, 15, 30, 45, 61. The last delay is the largest 16-bit number and
    // must not wrap when the 10 ms before the release is added.
    f.macros.constant[7] = test::makeMacro(
        {{kKeyA, kDown, 0}, {kKeyA, kUp, 14}, {240, kDown, 15}, {240, kUp, 16}, {5, kDown, 65535}});
    f.play(MacroTable::Constant, 7, 0);
    EXPECT_EQ(f.output.reports(), (std::vector<SentReport>{{0, "key 4 1"},
                                                           {15, "key 4 2"},
                                                           {30, "key 240 1"},
                                                           {45, "key 240 2"},
                                                           {61, "key 5 1"},
                                                           {61 + 65535 + 10, "buttons"},
                                                           {61 + 65535 + 20, "keys"}}));
}

TEST(MacroPlayerTest, TimeSpentSendingDoesNotDelayLaterSteps) {
    // Each report takes 4 ms to send; the steps stay on their schedule.
    PlayerFixture f;
    // The hook moves the clock after the report's time has been noted, so the cost shows only in
    // what follows.
    f.output.onSend = [&](const SentReport&) { f.timer.advance(std::chrono::milliseconds(4)); };
    f.macros.user[0] = twoStepMacro(1, 2);
    f.play(MacroTable::User, 0, 0);
    std::vector<SentReport> expected = twoStepPass(0);
    // The second pass is due right after the first one's last report, which took 4 ms.
    expected.insert(expected.end(),
                    {{139, "key 4 1"}, {150, "key 4 2"}, {260, "buttons"}, {270, "keys"}});
    EXPECT_EQ(f.output.reports(), expected);
}

TEST(MacroPlayerTest, SmallLatenessIsMadeUpAndAStallRestartsTheSchedule) {
    struct Case {
        long long lateMs;
        long long scheduleAtMs;  // where the schedule stands for the step due at 20
    };
    // Up to 5 ms late, the schedule keeps its place and the next wait is shorter. From 6 ms on, it
    // restarts at the actual time. So 5 ms late puts the first release at 20 + 20 + 10 = 50, but 6
    // ms late puts it at 26 + 20 + 10 = 56.
    for (const Case c : {Case{1, 20}, Case{5, 20}, Case{6, 26}, Case{14, 34}}) {
        SCOPED_TRACE(c.lateMs);
        PlayerFixture f;
        f.macros.user[0] = test::makeMacro({{kKeyA, kDown, 20}, {kKeyA, kUp, 20}});
        bool late = false;
        f.timer.onWait = [&](StepTimer::Clock::time_point deadline) {
            // The deadline at 20 belongs to the second step. The clock still stands at 0 then, so
            // advancing by 20 + lateMs overshoots it by exactly the wanted amount; the flag keeps
            // this to one time.
            if (!late && deadline.time_since_epoch() == std::chrono::milliseconds(20)) {
                late = true;
                f.timer.advance(std::chrono::milliseconds(20 + c.lateMs));
            }
        };
        f.play(MacroTable::User, 0, 0);
        const auto reports = f.output.reports();
        ASSERT_EQ(reports.size(), 4u);
        // The late report itself goes out as soon as the wait returns, whether or not the schedule
        // moves.
        EXPECT_EQ(reports[1], (SentReport{20 + c.lateMs, "key 4 2"}));
        // The release waits count from where the schedule stands.
        EXPECT_EQ(reports[2].atMs, c.scheduleAtMs + 20 + 10);
    }
}

TEST(MacroPlayerTest, AfterAStallTheScheduleRestartsInsteadOfBursting) {
    PlayerFixture f;
    f.macros.user[0] = test::makeMacro({{kKeyA, kDown, 20}, {kKeyA, kUp, 20}, {5, kDown, 20}});
    bool stalled = false;
    // The stall comes while the first report is being sent, so the second step, due at 20, goes
    // out at 10000. Were the old schedule kept, the third step, due at 40, would follow in the
    // same instant; instead it waits its full 20 ms.
    f.output.onSend = [&](const SentReport& report) {
        if (report.what == "key 4 1" && !stalled) {
            stalled = true;
            f.timer.advance(std::chrono::seconds(10));  // the laptop slept
        }
    };
    f.play(MacroTable::User, 0, 0);
    EXPECT_EQ(f.output.reports(), (std::vector<SentReport>{{0, "key 4 1"},
                                                           {10000, "key 4 2"},
                                                           {10020, "key 5 1"},
                                                           {10050, "buttons"},
                                                           {10060, "keys"}}));
}

TEST(MacroPlayerTest, StopRequestEndsOnlyAfterThePassInProgress) {
    PlayerFixture f;
    f.macros.user[0] = twoStepMacro(1, 5);
    // The stop arrives right after the first report of the second pass.
    int sent = 0;
    f.output.onSend = [&](const SentReport&) {
        // A pass has four reports, so the fifth opens the second pass. That pass must still
        // finish, since ending it there would leave the key held; the three passes after it are
        // dropped.
        if (++sent == 5) {
            f.stopRequested = 1;
        }
    };
    EXPECT_TRUE(f.play(MacroTable::User, 0, 0));
    auto expected = twoStepPass(0);
    const auto second = twoStepPass(135);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(f.output.reports(), expected);
}

TEST(MacroPlayerTest, HeldModeRepeatsUntilTheStopThenFinishesThePass) {
    PlayerFixture f;
    f.macros.user[1] = twoStepMacro();
    // The player copies the macro once at the start of each pass, so the copy number is also the
    // pass number.
    f.macros.onCopy = [&](int copy) {
        if (copy == 4) {
            f.stopRequested = 1;  // released during the fourth pass
        }
    };
    f.play(MacroTable::User, 1, 1);
    const auto reports = f.output.reports();
    // Four passes of four reports. The last pass starts at 3 * 135 = 405 and ends at 540.
    ASSERT_EQ(reports.size(), 16u);
    EXPECT_EQ(reports.back(), (SentReport{3 * 135 + 135, "keys"}));
}

TEST(MacroPlayerTest, HeldModeEndsAfter10000Passes) {
    PlayerFixture f;
    // One step keeps the long run small: each pass sends the key and two release reports, hence
    // three per pass.
    f.macros.user[0] = test::makeMacro({{kKeyA, kDown, 0}});
    f.play(MacroTable::User, 0, 1);
    EXPECT_EQ(f.macros.copies, kHeldRepeatPasses);
    EXPECT_EQ(f.output.reports().size(), 3u * kHeldRepeatPasses);
}

TEST(MacroPlayerTest, AnEditShowsFromTheNextPassOn) {
    PlayerFixture f;
    f.macros.user[0] = twoStepMacro(1, 2);
    // The edit is made as the second copy is requested, and that copy already carries it. The new
    // step goes out at 135, then 40 + 10 ms later the first release.
    f.macros.onCopy = [&](int copy) {
        if (copy == 2) {
            // Repeat stays on with count 2, so the edit changes the steps but not the number of
            // passes.
            f.macros.user[0] = test::makeMacro({{9, kDown, 40}}, 1, 2);
        }
    };
    f.play(MacroTable::User, 0, 0);
    auto expected = twoStepPass(0);
    expected.insert(expected.end(), {{135, "key 9 1"}, {135 + 50, "buttons"}, {135 + 60, "keys"}});
    EXPECT_EQ(f.output.reports(), expected);
    EXPECT_EQ(f.macros.copies, 2);
}

TEST(MacroPlayerTest, ShutdownCutsThePassShortAndReleasesAtOnce) {
    PlayerFixture f;
    f.macros.user[0] = twoStepMacro(1, 100);
    // Shutdown differs from a stop request: the second step is skipped and the 10 ms waits are
    // dropped, so all three reports carry time 0. The releases are still sent, so that nothing
    // stays held on the computer.
    f.output.onSend = [&](const SentReport& report) {
        if (report.what == "key 4 1") {
            f.shutdown.request_stop();
        }
    };
    EXPECT_FALSE(f.play(MacroTable::User, 0, 0));
    EXPECT_EQ(f.output.reports(),
              (std::vector<SentReport>{{0, "key 4 1"}, {0, "buttons"}, {0, "keys"}}));
}

}  // namespace
}  // namespace mdx
