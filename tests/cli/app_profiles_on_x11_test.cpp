// Application profiles in the whole program on X11: `run --stay --simulate` on a private Xvfb
// with openbox (started before the program, or after it as at login), real X clients brought to
// the front with xdotool; each switch is checked in the report log, on the bus service and in
// config.ini.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/resident_process.h"
#include "profile/app_profiles.h"
#include "profile/init_settings.h"
#include "session/app_switch_plan.h"
#include "support/composed_apply.h"
#include "support/mouse_bus_client.h"
#include "support/patience.h"
#include "support/private_bus.h"
#include "support/report_log.h"
#include "support/scoped_env.h"
#include "support/session_data.h"
#include "support/x11_client.h"
#include "support/xvfb_server.h"
#include "system/command_runner.h"

namespace mdx {
namespace {

// One X server with four clients told apart by WM_CLASS, openbox when the test starts it, and one
// program for every check: the clients' classes are what the bus service's ActiveApplication names,
// their -name instances what the rules use.
class AppProfilesOnX11 : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "openbox", "xlogo", "xeyes", "xcalc", "xclipboard",
                                 "xdotool", "xprop", "xwininfo", "dbus-daemon"}) {
            if (!runner_.run({"sh", "-c", std::string("command -v ") + tool})) {
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        xvfb_.emplace();
        ASSERT_FALSE(xvfb_->display().empty()) << "Xvfb did not start";
        onDisplay_.emplace("DISPLAY", xvfb_->display());
        ASSERT_FALSE(bus_.address().empty()) << "dbus-daemon did not start";
        const std::string& display = xvfb_->display();
        // xeyes asks for no keyboard focus, and openbox activates no such window.
        for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>>{
                 {"xlogo", "-name", "alpha"},
                 {"xeyes", "-name", "beta", "-xrm", "*input: true"},
                 {"xcalc", "-name", "gamma"},
                 {"xclipboard", "-name", "delta"}}) {
            clients_.emplace_back(std::make_unique<test::X11Client>(display, argv));
        }
        for (const char* instance : {"alpha", "beta", "gamma", "delta"}) {
            const std::optional<std::string> found = runner_.run(
                {"xdotool", "search", "--sync", "--classname", "^" + std::string(instance) + "$"});
            ASSERT_TRUE(found) << instance << " has no window";
            windows_[instance] = found->substr(0, found->find('\n'));
        }
        test::copyShippedDataFiles(folder_.data());
    }
    void TearDown() override {
        if (resident_ > 0) {
            ::kill(resident_, SIGTERM);
            EXPECT_EQ(test::ResidentFolder::exitStatus(resident_), 0) << errors();
        }
    }

    // openbox takes the clients' windows over; xdotool brings one to the front only once openbox
    // tells the active window.
    void startOpenbox() {
        openbox_.emplace(xvfb_->display(), std::vector<std::string>{"openbox", "--sm-disable"});
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const std::optional<std::string> supported =
                    runner_.run({"xprop", "-root", "_NET_SUPPORTED"});
                return supported && supported->find("_NET_ACTIVE_WINDOW") != std::string::npos;
            },
            std::chrono::milliseconds(50)));
    }

    void startResident() {
        resident_ = folder_.spawn(
            {"run", "--stay", "--simulate", "--report-log", folder_.reportLog().string(),
             "--data-dir", folder_.data().string()},
            folder_.residentErrors(),
            {"DISPLAY=" + xvfb_->display(), "DBUS_SESSION_BUS_ADDRESS=" + bus_.address()});
        ASSERT_GT(resident_, 0);
        ASSERT_TRUE(test::waitUntil([&] { return client_.nameOwned(); })) << errors();
    }

    // Brings the windows of the named instances to the front one after another, each as soon as
    // the one before is there. Returns the most a window in front on the way can have stayed
    // there: from the start of the step that brought it to the end of the next step.
    std::chrono::milliseconds activate(const std::vector<std::string>& instances) {
        using Clock = std::chrono::steady_clock;
        std::chrono::milliseconds longest{0};
        std::optional<Clock::time_point> previousStart;
        for (const std::string& instance : instances) {
            const Clock::time_point start = Clock::now();
            EXPECT_TRUE(runner_.run({"xdotool", "windowactivate", "--sync", windowOf(instance)}))
                << instance;
            if (previousStart) {
                longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                Clock::now() - *previousStart));
            }
            previousStart = start;
        }
        return longest;
    }
    std::string windowOf(const std::string& instance) const { return windows_.at(instance); }

    std::vector<std::string> reports() const { return test::featureReports(folder_.reportLog()); }
    // Every report from index from on, once an apply's worth is there.
    std::vector<std::string> reportsSince(std::size_t from) const {
        EXPECT_TRUE(test::waitUntil([&] { return reports().size() >= from + test::kApplyReports; }))
            << errors();
        const std::vector<std::string> all = reports();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
    }
    // After a chain of windows in front: the reports since from are expected alone. A window
    // that stayed on the way as long as the settle time (a loaded machine) rightly has its
    // profile applied; then only the last apply is checked.
    void expectOnly(std::size_t from, const std::vector<std::string>& expected,
                    std::chrono::milliseconds inFrontOnTheWay) const {
        std::vector<std::string> since = reportsSince(from);
        if (inFrontOnTheWay >= kFocusSettle) {
            since.erase(since.begin(), since.end() - static_cast<std::ptrdiff_t>(
                                                         std::min(since.size(), expected.size())));
        }
        EXPECT_EQ(since, expected)
            << "a window on the way was in front for up to " << inFrontOnTheWay.count() << " ms";
    }
    // Waits for the service to announce the profile current.
    bool currentBecomes(int profile) {
        return client_.waitForChange("CurrentProfile", std::to_string(profile));
    }
    std::string errors() const { return test::readFile(folder_.residentErrors()); }

    ProcessRunner runner_{test::kPatience};
    std::optional<test::XvfbServer> xvfb_;
    std::optional<test::ScopedEnv> onDisplay_;
    std::optional<test::X11Client> openbox_;
    std::vector<std::unique_ptr<test::X11Client>> clients_;
    std::map<std::string, std::string> windows_;  // by instance
    test::PrivateBus bus_;
    test::ResidentFolder folder_;
    test::MouseBusClient client_{bus_.address()};
    pid_t resident_ = -1;
};

TEST_F(AppProfilesOnX11, TheFrontClientsRuleAppliesOnceSettledAndLeavingItRestores) {
    const std::filesystem::path config = folder_.config();
    // By instance, as -name sets it; the classes have no rule.
    ASSERT_TRUE(writeAppRule(config, "alpha", 3));
    ASSERT_TRUE(writeAppRule(config, "gamma", 2));
    ASSERT_TRUE(writeAppRule(config, "delta", 2));
    ASSERT_TRUE(writeAppProfilesEnabled(config, true));
    const std::vector<std::string> profile1 = test::composedApply(config, 1);
    const std::vector<std::string> profile2 = test::composedApply(config, 2);
    const std::vector<std::string> profile3 = test::composedApply(config, 3);
    ASSERT_NE(profile1, profile2);
    ASSERT_NE(profile1, profile3);
    ASSERT_NE(profile2, profile3);

    ASSERT_NO_FATAL_FAILURE(startOpenbox());
    activate({"beta"});
    ASSERT_NO_FATAL_FAILURE(startResident());
    // The program follows the X server's front window, which has no rule: profile 1 stays.
    ASSERT_TRUE(test::waitUntil([&] { return client_.activeApplication() == "XEyes"; }))
        << errors();
    std::size_t at = reports().size();
    ASSERT_EQ(at, test::kStartReports);

    {
        SCOPED_TRACE("the rule's client in front");
        client_.forgetChanges();
        activate({"alpha"});
        EXPECT_TRUE(currentBecomes(3)) << errors();
        EXPECT_EQ(reportsSince(at), profile3);
        EXPECT_EQ(readCurrentConfig(config), 3);
        at = reports().size();
    }
    {
        SCOPED_TRACE("a client without a rule in front: the profile current before");
        client_.forgetChanges();
        activate({"beta"});
        EXPECT_TRUE(currentBecomes(1)) << errors();
        EXPECT_EQ(reportsSince(at), profile1);
        EXPECT_EQ(readCurrentConfig(config), 1);
        at = reports().size();
    }
    {
        SCOPED_TRACE("a quick chain: only where it ends counts");
        client_.forgetChanges();
        const auto onTheWay = activate({"alpha", "beta", "alpha", "beta", "gamma"});
        // Profile 2 is no step's but the last: whatever a step applied is logged before it.
        EXPECT_TRUE(currentBecomes(2)) << errors();
        expectOnly(at, profile2, onTheWay);
        at = reports().size();
    }
    {
        SCOPED_TRACE("a quick chain ending where the profile is current already");
        const auto onTheWay = activate({"alpha", "beta", "alpha", "beta", "delta"});
        ASSERT_TRUE(test::waitUntil([&] { return client_.activeApplication() == "XClipboard"; }));
        // The only wait on time: delta's change settles, sending nothing.
        std::this_thread::sleep_for(2 * kFocusSettle);
        // delta's rule kept the profile from before the first switch: beta brings it back, the
        // only apply since the chain began.
        client_.forgetChanges();
        activate({"beta"});
        EXPECT_TRUE(currentBecomes(1)) << errors();
        expectOnly(at, profile1, onTheWay);
    }
}

// At login the program may start before the window manager: it follows the window in front from
// the moment the window manager tells it.
TEST_F(AppProfilesOnX11, AProgramStartedBeforeTheWindowManagerFollowsItOnceItComes) {
    const std::filesystem::path config = folder_.config();
    ASSERT_TRUE(writeAppRule(config, "alpha", 3));
    ASSERT_TRUE(writeAppProfilesEnabled(config, true));
    const std::vector<std::string> profile3 = test::composedApply(config, 3);

    ASSERT_NO_FATAL_FAILURE(startResident());
    // The X11 source is up once someone follows the root window's properties.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const std::optional<std::string> events = runner_.run({"xwininfo", "-root", "-events"});
            return events && events->find("PropertyChange") != std::string::npos;
        },
        std::chrono::milliseconds(50)))
        << errors();
    EXPECT_EQ(client_.activeApplication(), "");
    const std::size_t at = reports().size();
    ASSERT_EQ(at, test::kStartReports);

    ASSERT_NO_FATAL_FAILURE(startOpenbox());
    client_.forgetChanges();
    activate({"alpha"});
    EXPECT_TRUE(currentBecomes(3)) << errors();
    EXPECT_EQ(reportsSince(at), profile3);
}

}  // namespace
}  // namespace mdx
