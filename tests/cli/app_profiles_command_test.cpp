// Application profiles from the command line and through `run --stay --simulate` on a private
// bus: the rules `apps` writes, its refusals, and the switch the bus service's
// SetActiveApplication leads to once the focus settled.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "cli/command_run.h"
#include "cli/resident_process.h"
#include "ini/ini.h"
#include "support/mouse_bus_client.h"
#include "support/patience.h"
#include "support/private_bus.h"
#include "support/report_log.h"
#include "support/session_data.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

// The steps share one folder and build on each other: every run finds the rules that the runs
// before it left there.
TEST(AppsCommand, SetListRemoveAndSwitch) {
    test::CommandFolder folder;
    // The space, "=" and ";" have meaning in ini files, as does the leading blank of the next id;
    // both ids must come back unchanged in the listing.
    EXPECT_EQ(folder.run({"apps", "set", "Steam App=1;x", "4"}).status, 0);
    EXPECT_EQ(folder.run({"apps", "set", " padded", "2"}).status, 0);
    EXPECT_EQ(folder.run({"apps", "on"}).status, 0);
    const test::CommandOutcome listed = folder.run({"apps", "--json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, R"({"enabled":true,"rules":[{"application":"Steam App=1;x","profile":4},)"
                          R"({"application":" padded","profile":2}]})"
                          "\n");
    // The rule was set as "Steam App=1;x", so removal has to match ids without regard to letter
    // case.
    EXPECT_EQ(folder.run({"apps", "remove", "STEAM APP=1;X"}).status, 0);
    EXPECT_EQ(folder.run({"apps", "off"}).status, 0);
    // Switching the profiles off keeps the remaining rule. A tab parts the profile from the id,
    // and the blank after it belongs to " padded".
    EXPECT_EQ(folder.run({"apps"}).out,
              "Application profiles are off; 1 rule (profile, application):\n2\t padded\n");
}

TEST(AppsCommand, BadInputIsRefusedWithNothingWritten) {
    test::CommandFolder folder;
    struct Case {
        std::vector<std::string> words;
        const char* message;
    };
    // 0 and 6 lie just outside the range of 1 to 5, and "fast" is no number at all. Each message
    // is only a part of what the command must print.
    const std::vector<Case> cases = {
        {{"apps", "set", "game", "0"}, "\"0\" is not a profile: profiles are 1 to 5"},
        {{"apps", "set", "game", "6"}, "\"6\" is not a profile"},
        {{"apps", "set", "game", "fast"}, "\"fast\" is not a profile"},
        {{"apps", "set", "", "1"}, "the application id is empty"},
        {{"apps", "set", std::string(5000, 'x'), "1"}, "has 5000 characters; at most 255"},
        {{"apps", "remove", "game"}, "there is no rule for \"game\""},
    };
    for (const Case& c : cases) {
        const test::CommandOutcome outcome = folder.run(c.words);
        // 64 is the conventional exit status for wrong usage (EX_USAGE).
        EXPECT_EQ(outcome.status, 64) << c.message;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    }
    // One check after the loop is enough, since the cases share the folder: a write by any of them
    // would have left the section behind.
    EXPECT_EQ(test::readFile(folder.config()).find("AppProfiles"), std::string::npos);
}

TEST(AppsCommand, AHandEditedBadRuleIsOneLineAndTheRestStillLists) {
    test::CommandFolder folder;
    // Written directly because `apps set` refuses a 9. Nothing here switches the profiles on, so
    // the listing calls them off, and it counts only the valid rule.
    test::writeFile(folder.config(), "[AppProfiles]\r\ngame=9\r\neditor=2\r\n");
    const test::CommandOutcome listed = folder.run({"apps"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out,
              "Application profiles are off; 1 rule (profile, application):\n2\teditor\n");
    EXPECT_NE(listed.err.find("[AppProfiles] game: \"9\" is not a profile 1 to 5; the rule is "
                              "ignored\n"),
              std::string::npos);
}

// Runs the resident program on a bus of its own and compares what it sends as slices of the report
// log. Tests keep an index into that log and move it on by 15 for each apply they expect.
class AppProfilesOnTheBus : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(bus_.address().empty()) << "dbus-daemon could not be started";
        test::copyShippedDataFiles(folder_.data());
    }
    void TearDown() override {
        // The check matters beyond skipping needless work: kill() with -1, the value before a
        // start, would signal every process the user may signal.
        if (resident_ > 0) {
            kill(resident_, SIGTERM);
            EXPECT_EQ(test::ResidentFolder::exitStatus(resident_), 0) << errors();
        }
    }
    void startResident() {
        resident_ =
            folder_.spawn({"run", "--stay", "--simulate", "--report-log",
                           folder_.reportLog().string(), "--data-dir", folder_.data().string()},
                          folder_.residentErrors(), {"DBUS_SESSION_BUS_ADDRESS=" + bus_.address()});
        ASSERT_GT(resident_, 0);
        // Calls to the service can only be answered once the program owns its bus name, so the
        // tests must not go on before that.
        ASSERT_TRUE(test::waitUntil([&] { return client_.nameOwned(); })) << errors();
    }
    std::vector<std::string> reports() const { return test::featureReports(folder_.reportLog()); }
    // The 15 reports of an apply, once they are all there.
    std::vector<std::string> nextApply(std::size_t from) {
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. After a timeout the slice ends at the last report: with 20 reports and
        // from = 10 it holds 10, and the caller's comparison fails.
        EXPECT_TRUE(test::waitUntil([&] { return reports().size() >= from + 15; })) << errors();
        const std::vector<std::string> all = reports();
        return {all.begin() + static_cast<std::ptrdiff_t>(from),
                all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), from + 15))};
    }
    std::string errors() const { return test::readFile(folder_.residentErrors()); }

    // Must stay above client_, whose initializer reads the bus address; members are built in the
    // order they are declared.
    test::PrivateBus bus_;
    test::ResidentFolder folder_;
    test::MouseBusClient client_{bus_.address()};
    pid_t resident_ = -1;
};

TEST_F(AppProfilesOnTheBus, TheRulesProfileAfterTheSettleAndTheOneBeforeOnLeaving) {
    startResident();
    // What profile 3 and profile 1 send, asked for directly.
    std::size_t at = reports().size();
    ASSERT_TRUE(client_.call("ApplyProfile", 3).ok());
    const std::vector<std::string> profile3 = nextApply(at);
    at += 15;
    ASSERT_TRUE(client_.call("ApplyProfile", 1).ok());
    const std::vector<std::string> profile1 = nextApply(at);
    at += 15;
    // If both profiles sent the same reports, the comparisons below could not tell a switch from a
    // restore.
    ASSERT_NE(profile1, profile3);

    ASSERT_EQ(folder_.runInData({"apps", "set", "Game", "3"}, folder_.dir() / "apps.err"), 0);
    // Goes past the command, which would refuse profile 9, to give the program a rule it has to
    // ignore.
    ASSERT_TRUE(ini::writeString(folder_.config(), "AppProfiles", "broken", "9"));
    ASSERT_EQ(folder_.runInData({"apps", "on"}, folder_.dir() / "apps.err"), 0);
    // The commands run without the private bus: the test asks for the Reload they would.
    ASSERT_TRUE(client_.call("Reload").ok());
    // Read afresh and not advanced by 15, so that whatever was logged up to here stays out of the
    // next slice.
    at = reports().size();

    // Taken before the call, so the span checked below includes the whole settle time. Only a
    // lower bound is tested; a slow machine may take longer.
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(client_.setActiveApplication("game", "game-instance", 0).ok());
    // The service names the new application without waiting for the focus to settle; only the
    // profile follows later.
    EXPECT_EQ(client_.activeApplication(), "game");
    EXPECT_EQ(nextApply(at), profile3);
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(300));
    EXPECT_TRUE(client_.waitForChange("CurrentProfile", "3"));
    at += 15;

    // No rule names "terminal", so the profile that was current before the rule's switch, 1, comes
    // back.
    ASSERT_TRUE(client_.setActiveApplication("terminal", "term", 0).ok());
    EXPECT_EQ(nextApply(at), profile1);
    EXPECT_TRUE(client_.waitForChange("CurrentProfile", "1"));
    at += 15;

    // A quick chain through the rule's application applies only where it settles.
    for (const char* cls : {"game", "terminal", "game", "terminal"}) {
        ASSERT_TRUE(client_.setActiveApplication(cls, cls, 0).ok());
    }
    ASSERT_TRUE(client_.setActiveApplication("editor", "editor", 0).ok());
    EXPECT_EQ(client_.activeApplication(), "editor");
    // Ends the chain on the rule's application in a third spelling: the rule was written as
    // "Game", and "game" matched it above.
    ASSERT_TRUE(client_.setActiveApplication("GAME", "x", 0).ok());
    EXPECT_EQ(nextApply(at), profile3);
    // nextApply() looks at 15 reports only; the total shows that no step on the way caused a
    // further apply.
    EXPECT_EQ(reports().size(), at + 15);

    // The bad rule is said once, however often the focus moved.
    const std::string said = errors();
    const std::string line = "[AppProfiles] broken: \"9\" is not a profile 1 to 5";
    // Has to come first: with the line absent, find and rfind would both give npos and the
    // comparison below would pass.
    ASSERT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line), said.rfind(line));
}

TEST_F(AppProfilesOnTheBus, ActiveSaysNoInstanceRunsWithStatus3) {
    // This test never calls startResident(), so no program owns the name, and TearDown() has
    // nothing to end.
    EXPECT_EQ(folder_.run({"apps", "active"}, folder_.dir() / "active.err"), 3);
    EXPECT_NE(test::readFile(folder_.dir() / "active.err").find("is running"), std::string::npos);
}

}  // namespace
}  // namespace mdx
