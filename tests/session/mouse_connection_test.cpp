/*
 * Covers how openMouse turns the options and an opener function into a transport, a simulated
 * mouse or a stated problem, and how that problem is later worded for the user. The opener is
 * passed in, so the tests decide what was found without touching hardware. A missing mouse is
 * still a successful result with an empty transport, while a report log that cannot be created is
 * an error.
 */
#include "session/mouse_connection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "device/mouse_problem.h"
#include "device/simulated_mouse.h"
#include "support/fake_settings.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;

// Stands in for the hardware search: no transport, and a reason that has to come through
// unchanged.
MouseOpening noMouse() {
    return {nullptr, MouseProblem::other("no hidraw node of 18f8:1286")};
}

TEST(OpenMouse, WithoutAMouseNothingIsOpenedAndNoLogIsCreated) {
    test::TempDir dir;
    MouseOptions options;
    options.reportLog = dir.path() / "reports.jsonl";
    Result<OpenedMouse> opened = openMouse(options, noMouse);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->transport, nullptr);
    EXPECT_EQ(opened->problem.text, "no hidraw node of 18f8:1286");
    // A log was asked for, but with no transport there is nothing to record, so not even an empty
    // file may be left.
    EXPECT_FALSE(fs::exists(*options.reportLog));
}

TEST(OpenMouse, SimulatedMouseIsLoggedWhenAsked) {
    test::TempDir dir;
    MouseOptions options;
    options.simulate = true;
    options.reportLog = dir.path() / "reports.jsonl";
    // The opener finds nothing here, so the transport can only come from the simulate option.
    Result<OpenedMouse> opened = openMouse(options, noMouse);
    ASSERT_TRUE(opened);
    ASSERT_NE(opened->transport, nullptr);
    ASSERT_NE(opened->simulated, nullptr);
    const std::vector<std::uint8_t> wheel{7, 0x11, 1, 0, 0, 0, 0, 0};
    EXPECT_TRUE(opened->transport->sendFeatureReport(wheel));
    // The transport and the simulated mouse belong together: a report sent through one shows in
    // the state of the other.
    EXPECT_EQ(opened->simulated->state().wheel, 1);
    // The transport is still open at this point, so the line must have reached the file with the
    // report and not on closing.
    std::ifstream log(*options.reportLog);
    std::string line;
    ASSERT_TRUE(std::getline(log, line));
    // The eight bytes appear as sixteen hex digits without separators: 07 for the first, 11 for
    // the command, 01 for the wheel value.
    EXPECT_NE(line.find("\"0711010000000000\""), std::string::npos) << line;

    // The directory does not exist, so the log cannot be created. The whole opening then fails
    // with a message instead of going on without the log.
    options.reportLog = dir.path() / "missing" / "reports.jsonl";
    const Result<OpenedMouse> unlogged = openMouse(options, noMouse);
    EXPECT_FALSE(unlogged);
    EXPECT_FALSE(unlogged.message().empty());
}

TEST(OpenMouse, SettingsFollowTheChoiceAndThePromptTheLanguage) {
    MouseOptions simulated;
    simulated.simulate = true;
    EXPECT_EQ(systemSettingsFor(simulated, "/data")->name(), "file");
    EXPECT_EQ(simulatedDesktopFile("/data"), fs::path("/data/simulated-desktop.ini"));
    EXPECT_EQ(plugInPrompt(UiLanguage::english()), "Please plug-in【MIRODEX】USB Mouse");
    // Language setting 2 leads to the same text as English.
    EXPECT_EQ(plugInPrompt(UiLanguage::fromSetting(2)), "Please plug-in【MIRODEX】USB Mouse");
    EXPECT_EQ(plugInPrompt(UiLanguage::chinese()), "请插入【MIRODEX】USB鼠标");
}

TEST(OpenMouse, APluggedInMouseThatCannotBeUsedIsNotAskedFor) {
    const struct {
        MouseProblem problem;
        std::string message;
    } cases[] = {
        {{}, "Please plug-in【MIRODEX】USB Mouse"},
        {MouseProblem::notPluggedIn(), "Please plug-in【MIRODEX】USB Mouse"},
        {MouseProblem::noAccess("/dev/hidraw2"),
         "mdx-gmouse apply: The mouse was found at /dev/hidraw2 but cannot be opened: permission "
         "denied. Install the udev rule 70-mdx-gmouse.rules (see the README) and plug the mouse "
         "in again."},
        {MouseProblem::other("the mouse's vendor collections were not found"),
         "mdx-gmouse apply: the mouse's vendor collections were not found"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(noMouseMessage(c.problem, "apply", UiLanguage::english()), c.message)
            << c.problem.text;
    }
    // The command name follows the argument, and the node path is placed into the translated
    // sentence.
    EXPECT_EQ(noMouseMessage(MouseProblem::noAccess("/dev/hidraw2"), "run", UiLanguage::chinese()),
              "mdx-gmouse run: 已找到鼠标 /dev/hidraw2，但无法打开：没有权限。请安装 udev 规则 "
              "70-mdx-gmouse.rules（见 README），然后重新插入鼠标。");
}

TEST(OpenMouse, TheOpenersProblemReachesTheSessionAsItWasMade) {
    const auto opened = openMouse({}, [] {
        return MouseOpening{nullptr, MouseProblem::noAccess("/dev/hidraw12")};
    });
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->transport, nullptr);
    // Kind and node travel beside the text because noMouseMessage needs them to build its own
    // sentence in the chosen language; that sentence differs from the text checked here.
    EXPECT_EQ(opened->problem.kind, MouseProblem::Kind::NoAccess);
    EXPECT_EQ(opened->problem.node, "/dev/hidraw12");
    EXPECT_EQ(opened->problem.text,
              "/dev/hidraw12 is the mouse but cannot be opened: permission denied");
}

}  // namespace
}  // namespace mdx
