/*
 * Tests opening a mouse from MouseOptions, and the choice of settings and of the text shown when
 * there is none. The openMouse calls get noMouse in place of the opener for real hardware, and the
 * outcome is read back through the OpenedMouse members and files in a temporary folder. A missing
 * mouse still returns true, with a null transport and the problem text. False is the answer when
 * the log or the control socket cannot be set up.
 */
#include "device/mouse_connection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "device/hidraw_transport.h"
#include "device/sim_control.h"
#include "device/simulated_mouse.h"
#include "device_sim/fakes.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;

// Stands in for the opener of real hardware: a null result together with a problem text means that
// no mouse was found.
std::unique_ptr<Transport> noMouse(std::string* problem) {
    *problem = "no hidraw node of 18f8:1286";
    return nullptr;
}

TEST(OpenMouse, WithoutAMouseNothingIsOpenedAndNoLogIsCreated) {
    test::TempDir dir;
    MouseOptions options;
    options.reportLog = dir.path() / "reports.jsonl";
    OpenedMouse opened;
    ASSERT_TRUE(openMouse(options, noMouse, opened));
    EXPECT_EQ(opened.transport, nullptr);
    EXPECT_EQ(opened.problem, "no hidraw node of 18f8:1286");
    EXPECT_FALSE(fs::exists(*options.reportLog));
}

TEST(OpenMouse, SimulatedMouseIsLoggedWhenAsked) {
    test::TempDir dir;
    MouseOptions options;
    options.simulate = true;
    options.reportLog = dir.path() / "reports.jsonl";
    OpenedMouse opened;
    ASSERT_TRUE(openMouse(options, noMouse, opened));
    ASSERT_NE(opened.transport, nullptr);
    ASSERT_NE(opened.simulated, nullptr);
    const std::vector<std::uint8_t> wheel{7, 0x11, 1, 0, 0, 0, 0, 0};
    EXPECT_TRUE(opened.transport->sendFeatureReport(wheel));
    EXPECT_EQ(opened.simulated->state().wheel, 1);
    std::ifstream log(*options.reportLog);
    std::string line;
    ASSERT_TRUE(std::getline(log, line));
    // The log writes a report as two hex digits per byte without separators, so 7, 0x11, 1 and
    // five zeros become 0711010000000000.
    EXPECT_NE(line.find("\"0711010000000000\""), std::string::npos) << line;

    // The same OpenedMouse is reused on purpose: it still holds the first mouse, so a failed open
    // must also clear the earlier pointers.
    options.reportLog = dir.path() / "missing" / "reports.jsonl";
    EXPECT_FALSE(openMouse(options, noMouse, opened));
    EXPECT_EQ(opened.transport, nullptr);
    EXPECT_EQ(opened.simulated, nullptr);
}

TEST(OpenMouse, ServesTheControlSocketForAResidentSimulatedMouse) {
    test::TempDir dir;
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied at once, because the pointer from getenv may become invalid after setenv. Later saved
    // serves only to tell an unset variable from an empty one.
    const std::string restore = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    MouseOptions options;
    options.simulate = true;
    options.serveSimControl = true;
    {
        // The inner block closes the mouse and its socket before the environment is put back.
        OpenedMouse opened;
        ASSERT_TRUE(openMouse(options, noMouse, opened));
        ASSERT_NE(opened.control, nullptr);
        const fs::path socketPath = dir.path() / "mdx-gmouse" / "sim.sock";
        // An Ok reply must mean that the unplug has already taken effect, since the next read
        // expects Gone without waiting.
        EXPECT_EQ(sendSimCommand(socketPath, "unplug").outcome, SimReply::Outcome::Ok);
        std::vector<std::uint8_t> report;
        EXPECT_EQ(opened.transport->readInputReport(report), ReadResult::Gone);

        OpenedMouse second;  // the socket is taken
        EXPECT_FALSE(openMouse(options, noMouse, second));
        EXPECT_EQ(second.transport, nullptr);
    }
    if (saved) {
        ::setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
}

TEST(OpenMouse, SettingsFollowTheChoiceAndThePromptTheLanguage) {
    MouseOptions simulated;
    simulated.simulate = true;
    EXPECT_EQ(systemSettingsFor(simulated, "/data")->name(), "file");
    EXPECT_EQ(simulatedDesktopFile("/data"), fs::path("/data/simulated-desktop.ini"));
    EXPECT_EQ(plugInPrompt(1), "Please plug-in【MIRODEX】USB Mouse");
    EXPECT_EQ(plugInPrompt(2), "Please plug-in【MIRODEX】USB Mouse");
    EXPECT_EQ(plugInPrompt(0), "请插入【MIRODEX】USB鼠标");
}

TEST(OpenMouse, APluggedInMouseThatCannotBeUsedIsNotAskedFor) {
    const struct {
        std::string problem;
        std::string message;
    } cases[] = {
        {"", "Please plug-in【MIRODEX】USB Mouse"},
        {std::string(kMouseNotPluggedIn), "Please plug-in【MIRODEX】USB Mouse"},
        {"/dev/hidraw2 is the mouse but cannot be opened: permission denied",
         "mdx-gmouse apply: /dev/hidraw2 is the mouse but cannot be opened: permission denied"},
        {"the mouse's vendor collections were not found",
         "mdx-gmouse apply: the mouse's vendor collections were not found"},
    };
    // An empty problem and kMouseNotPluggedIn lead to the prompt; other problems are shown as they
    // are, after the program and command name.
    for (const auto& c : cases) {
        OpenedMouse opened;
        opened.problem = c.problem;
        EXPECT_EQ(noMouseMessage(opened, "apply", 1), c.message) << c.problem;
    }
}

}  // namespace
}  // namespace mdx
