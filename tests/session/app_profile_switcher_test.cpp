/*
 * Checks how a change of focus becomes a change of profile, first as a bare decision on invented
 * times, then on the switcher's own thread with the real clock. A focus change only sets a
 * deadline; when it is reached, settling weighs the rules, the current profile and any blocking
 * reason, and yields a profile to apply and messages to show. The threaded tests receive these
 * through hooks that fill lists under a mutex, and poll until the expected entry appears. The last
 * test covers finding a program's name from its process ID.
 */
#include "session/app_profile_switcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "support/patience.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

using namespace std::chrono_literals;
using Clock = AppSwitchPlan::Clock;

FocusedApplication app(std::string wmClass) {
    FocusedApplication application;
    application.wmClass = std::move(wmClass);
    return application;
}

AppProfiles rules(bool enabled = true) {
    AppProfiles profiles;
    profiles.enabled = enabled;
    profiles.rules = {{"game", 3}, {"editor", 2}};
    return profiles;
}

// The plan with times of the test's own and the profile it applies followed as the mouse
// would.
struct Planned {
    // The plan reads no clock: it is handed now and returns when the change is due, so these tests
    // need no sleeping.
    AppSwitchPlan plan;
    Clock::time_point now{};
    int current = 1;
    AppProfiles profiles = rules();
    std::string blocked;
    std::vector<std::string> said;

    // Focus moves to name, stays for stay; the profile applied then, if any.
    std::optional<int> focus(const std::string& name, std::chrono::milliseconds stay = 300ms) {
        const Clock::time_point due = plan.focusChanged(app(name), now);
        now += stay;
        // Focus that moves on before the deadline is never settled. The default stay of 300 ms is
        // long enough to settle; a shorter one leaves the change pending in the plan.
        if (now < due) {
            return std::nullopt;
        }
        const AppSwitchPlan::Step step = plan.settle({profiles, current, blocked});
        said.insert(said.end(), step.problems.begin(), step.problems.end());
        if (step.blocked) {
            said.push_back(*step.blocked);
        }
        // The applied profile becomes the current one for the next settle. Without this the plan
        // would be told of a profile other than the one it had just set.
        if (step.apply) {
            current = *step.apply;
        }
        return step.apply;
    }
};

TEST(AppSwitchPlan, ARuleSwitchesAndLeavingItBringsBackTheProfileBefore) {
    Planned p;
    EXPECT_EQ(p.focus("terminal"), std::nullopt);
    // The rule is written "game", so matching ignores case.
    EXPECT_EQ(p.focus("GAME"), 3);
    EXPECT_EQ(p.focus("editor"), 2);  // from rule to rule: the profile before stays 1
    EXPECT_EQ(p.focus("terminal"), 1);
    // Profile 1 was already restored one step earlier, so another application without a rule has
    // nothing to bring back.
    EXPECT_EQ(p.focus("browser"), std::nullopt);
    // After the user chose profile 4 by hand, that is what comes back.
    p.current = 4;
    EXPECT_EQ(p.focus("game"), 3);
    EXPECT_EQ(p.focus("browser"), 4);
    EXPECT_EQ(p.plan.recent().front().wmClass, "browser");
}

TEST(AppSwitchPlan, AQuickChainAppliesNothingUntilItSettles) {
    Planned p;
    const Clock::time_point start = p.now;
    for (const char* name : {"game", "editor", "game", "terminal", "editor"}) {
        p.plan.focusChanged(app(name), p.now);
        p.now += 100ms;
    }
    // The changes come at 0, 100, 200, 300 and 400 ms, and each one restarts the wait, so the
    // deadline counts from the last.
    EXPECT_EQ(*p.plan.deadline(), start + 400ms + kFocusSettle);
    const auto step = p.plan.settle({p.profiles, p.current, ""});
    EXPECT_EQ(step.apply, 2);
    // Only the application that settled is remembered.
    ASSERT_EQ(p.plan.recent().size(), 1u);
    EXPECT_EQ(p.plan.frontId(), "editor");
}

TEST(AppSwitchPlan, NoSwitchWhileBlockedOffOrWithoutRules) {
    Planned p;
    p.blocked = "a macro is being recorded";
    EXPECT_EQ(p.focus("game"), std::nullopt);
    EXPECT_EQ(p.focus("editor"), std::nullopt);
    // Two settles met the same reason, but it is reported once, so a user moving between windows
    // is not told again and again.
    EXPECT_EQ(p.said, std::vector<std::string>{"a macro is being recorded"});  // once
    p.blocked.clear();
    EXPECT_EQ(p.focus("game"), 3);

    Planned off;
    off.profiles = rules(false);
    EXPECT_EQ(off.focus("game"), std::nullopt);
    Planned none;
    none.profiles.rules.clear();
    EXPECT_EQ(none.focus("game"), std::nullopt);
}

TEST(AppSwitchPlan, BadRulesAreSaidOnceAndRecentHoldsTen) {
    Planned p;
    p.profiles.problems = {"config.ini [AppProfiles] x: \"9\" is not a profile 1 to 5"};
    // After app0 to app13, the list holds app13 down to app4, and app3 has already dropped out.
    // Its return puts it in front and pushes out app4, which leaves app5 last. The problem is said
    // once over all fifteen settles.
    for (int i = 0; i < 14; ++i) {
        p.focus("app" + std::to_string(i));
    }
    p.focus("app3");
    EXPECT_EQ(p.said.size(), 1u);
    ASSERT_EQ(p.plan.recent().size(), kRecentApplications);
    EXPECT_EQ(p.plan.recent()[0].wmClass, "app3");
    EXPECT_EQ(p.plan.recent()[1].wmClass, "app13");
    EXPECT_EQ(p.plan.recent()[9].wmClass, "app5");
}

TEST(AppSwitchPlan, TheIdIsTheFirstNameGiven) {
    // Names are filled in from the weakest to the strongest, and each new one takes over:
    // executable, then appId, then wmInstance, then wmClass.
    FocusedApplication a;
    a.executable = "game.bin";
    EXPECT_EQ(applicationId(a), "game.bin");
    a.appId = "org.game";
    EXPECT_EQ(applicationId(a), "org.game");
    a.wmInstance = "inst";
    EXPECT_EQ(applicationId(a), "inst");
    a.wmClass = "Game";
    EXPECT_EQ(applicationId(a), "Game");
}

// The switcher on its own thread and the real clock.
struct Switched {
    test::TempDir dir;
    std::mutex lock;
    std::vector<int> applied;
    std::vector<std::string> said;
    std::atomic<int> current = 1;

    Switched() {
        // One usable rule and one that points outside profiles 1 to 5, so loading must keep the
        // first and report the second.
        test::writeFile(dir / "config.ini",
                        "[Options]\r\nAppProfiles=1\r\n[AppProfiles]\r\ngame=3\r\nbad=7\r\n");
    }
    SwitchHooks hooks() {
        return {[this] { return current.load(); },
                [this](int profile) {
                    std::lock_guard guard(lock);
                    applied.push_back(profile);
                    current = profile;
                },
                [this](std::string_view message) {
                    std::lock_guard guard(lock);
                    said.emplace_back(message);
                }};
    }
    // Returns a copy, so the caller can compare it after the mutex is released.
    std::vector<int> appliedNow() {
        std::lock_guard guard(lock);
        return applied;
    }
};

TEST(AppProfileSwitcher, AppliesOnItsThreadAfterTheSettle) {
    Switched s;
    AppProfileSwitcher switcher(s.dir / "config.ini", s.hooks(), 50ms);
    // Taken before the focus change, so the time measured below cannot come out shorter than the
    // real wait.
    const Clock::time_point start = Clock::now();
    switcher.focusChanged(app("game"));
    EXPECT_EQ(switcher.frontId(), "game");
    ASSERT_TRUE(test::waitUntil([&] { return s.appliedNow() == std::vector<int>{3}; }));
    EXPECT_GE(Clock::now() - start, 50ms);
    // No rule names this application, so the profile from before the game, 1, is applied again.
    switcher.focusChanged(app("terminal"));
    ASSERT_TRUE(test::waitUntil([&] { return s.appliedNow() == std::vector<int>{3, 1}; }));
    std::lock_guard guard(s.lock);
    ASSERT_EQ(s.said.size(), 1u);
    EXPECT_NE(s.said[0].find("bad: \"7\""), std::string::npos);
}

TEST(AppProfileSwitcher, TheWindowsReasonHoldsTheSwitch) {
    Switched s;
    AppProfileSwitcher switcher(s.dir / "config.ini", s.hooks(), 10ms);
    std::atomic<bool> editing = true;
    std::vector<std::string> told;
    // A non-empty reason holds the switch back and is passed to the second callback; an empty
    // string lets it through.
    switcher.setBlocker([&] { return editing ? std::string("unapplied edits") : std::string(); },
                        [&](std::string_view reason) {
                            std::lock_guard guard(s.lock);
                            told.emplace_back(reason);
                        });
    switcher.focusChanged(app("game"));
    ASSERT_TRUE(test::waitUntil([&] {
        std::lock_guard guard(s.lock);
        return told.size() == 1;
    }));
    EXPECT_TRUE(s.appliedNow().empty());
    // Still blocked: not told again.
    switcher.focusChanged(app("terminal"));
    switcher.focusChanged(app("game"));
    ASSERT_TRUE(test::waitUntil([&] {
        std::lock_guard guard(s.lock);
        return s.said.size() == 1;  // the bad rule, said at the first settle only
    }));
    editing = false;
    // A new focus change starts another settle, and this time the blocker returns an empty string.
    switcher.focusChanged(app("game"));
    ASSERT_TRUE(test::waitUntil([&] { return s.appliedNow() == std::vector<int>{3}; }));
    std::lock_guard guard(s.lock);
    EXPECT_EQ(told, std::vector<std::string>{"unapplied edits"});
}

TEST(AppProfileSwitcher, ThePidGivesTheExecutable) {
    test::TempDir proc;
    std::filesystem::create_directories(proc / "42");
    // The link's target need not exist: the name is the last part of the path the link holds.
    // Process 43 has no directory and gives an empty name.
    std::filesystem::create_symlink("/usr/games/shooter", proc / "42" / "exe");
    EXPECT_EQ(executableOfProcess(proc.path(), 42), "shooter");
    EXPECT_EQ(executableOfProcess(proc.path(), 43), "");
}

}  // namespace
}  // namespace mdx
