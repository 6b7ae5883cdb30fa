// The whole program on KDE Plasma's Wayland: `run --stay` with the simulated mouse, its session
// bus a private one where a fake KWin takes the focus script, runs it and tells the service the
// windows it activates as the script's callDBus does. The rule's profile goes out byte for byte
// as the device layer composes it, the profile from before comes back, and the script is
// unloaded when the program ends.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/resident_process.h"
#include "desktop/fake_kwin_scripting.h"
#include "desktop/kwin_focus_script.h"
#include "support/composed_apply.h"
#include "support/mouse_bus_client.h"
#include "support/patience.h"
#include "support/private_bus.h"
#include "support/report_log.h"
#include "support/session_data.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;

TEST(AppProfilesUnderKWin, TheScriptsCallsSwitchTheProfileAndTheScriptIsUnloadedAtExit) {
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon could not be started";
    test::ResidentFolder folder;
    test::copyShippedDataFiles(folder.data());
    const fs::path said = folder.dir() / "apps.err";
    ASSERT_EQ(folder.runInData({"apps", "set", "shootergame", "3"}, said), 0);
    ASSERT_EQ(folder.runInData({"apps", "on"}, said), 0);
    const auto errors = [&] { return test::readFile(folder.residentErrors()); };

    // The game is in front when the program starts.
    test::FakeKWinScripting kwin(bus.address(), test::Plasma::Six);
    ASSERT_TRUE(kwin.serving());
    kwin.setActiveWindow({"ShooterGame", "shooter", static_cast<std::int32_t>(::getpid())});
    test::MouseBusClient client(bus.address());
    ASSERT_TRUE(client.connected());
    const pid_t resident =
        folder.spawn({"run", "--stay", "--simulate", "--report-log", folder.reportLog().string(),
                      "--data-dir", folder.data().string()},
                     folder.residentErrors(),
                     {"DBUS_SESSION_BUS_ADDRESS=" + bus.address(), "XDG_CURRENT_DESKTOP=KDE",
                      "WAYLAND_DISPLAY=wayland-0"});
    ASSERT_GT(resident, 0);

    // The reports of the apply after the first `after`, once all fifteen are there.
    const auto applyAfter = [&](std::size_t after) {
        std::vector<std::string> sent;
        EXPECT_TRUE(test::waitUntil([&] {
            sent = test::featureReports(folder.reportLog());
            return sent.size() >= after + test::kApplyReports;
        })) << sent.size()
            << " reports; " << errors();
        sent.resize(after + test::kApplyReports);
        return std::vector(sent.begin() + static_cast<std::ptrdiff_t>(after), sent.end());
    };

    // The script's first call reaches the service: the program is on the bus before its
    // script runs.
    EXPECT_EQ(kwin.told(1), std::vector<std::string>{""}) << errors();
    ASSERT_TRUE(client.waitForChange("CurrentProfile", "3")) << errors();
    EXPECT_EQ(applyAfter(test::kStartReports), test::composedApply(folder.config(), 3));

    // A window without a rule: the profile from before the first switch.
    kwin.activate({"konsole", "konsole", static_cast<std::int32_t>(::getpid())});
    EXPECT_EQ(kwin.told(2), (std::vector<std::string>{"", ""}));
    ASSERT_TRUE(client.waitForChange("CurrentProfile", "1")) << errors();
    EXPECT_EQ(applyAfter(test::kStartReports + test::kApplyReports),
              test::composedApply(folder.config(), 1));
    EXPECT_EQ(client.activeApplication(), "konsole");

    // The script KWin was given is the program's, written to its runtime folder; the program
    // unloads it (and a leftover of an earlier run before loading it).
    const std::vector<test::LoadedScript> loaded = kwin.loaded();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].text, kKWinFocusScript);
    EXPECT_EQ(fs::path(loaded[0].file).parent_path(), folder.runtime() / "mdx-gmouse");
    EXPECT_EQ(kwin.runs(), 1);
    ::kill(resident, SIGTERM);
    EXPECT_EQ(test::ResidentFolder::exitStatus(resident), 0) << errors();
    const std::string plugin(kKWinFocusPlugin);
    EXPECT_EQ(kwin.unloaded(), (std::vector<std::string>{plugin, plugin}));
    EXPECT_EQ(test::featureReports(folder.reportLog()).back(), "0720000000000000")
        << "the exit report ends the log";
}

}  // namespace
}  // namespace mdx
