// A recording on a private Xvfb with the real keyboard grab, typed at with xdotool: the steps
// land in the macro with the pauses between the keys, and the keyboard is free again after the
// stop.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "input/x11_key_capture.h"
#include "macro/key_codes.h"
#include "macro/recording_session.h"
#include "support/keyboard_grab.h"
#include "support/patience.h"
#include "support/recording_notifier.h"
#include "support/xvfb_server.h"
#include "system/command_runner.h"

namespace mdx {
namespace {

using namespace std::chrono_literals;

std::uint8_t grabStatus(const std::string& display) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const std::uint8_t status = test::grabKeyboard(
        connection, xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root);
    xcb_disconnect(connection);
    return status;
}

TEST(RecordingOnX11, StepsAndPausesFromTheKeyboardAndTheGrabEndsWithTheStop) {
    test::XvfbServer xvfb;
    if (xvfb.display().empty()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    const char* oldDisplay = std::getenv("DISPLAY");
    const std::string restore = oldDisplay != nullptr ? oldDisplay : "";
    ::setenv("DISPLAY", xvfb.display().c_str(), 1);
    ProcessRunner runner(10s);

    MacroStore store;
    store.createMacro(u"x11");
    test::RecordingNotifier notifier;
    MacroEditor editor{store, notifier};
    X11KeyCapture capture(xvfb.display());
    RecordingSession session{editor, capture};
    ASSERT_TRUE(session.start(0));
    const auto typed = runner.run({"xdotool", "keydown", "Control_L", "key", "l", "keyup",
                                   "Control_L", "sleep", "0.3", "key", "Escape"});
    // The grab's thread stores the last keys a moment after xdotool returns; each stored step
    // asks for a repaint.
    test::waitUntil([&] { return notifier.repaints >= 6; });
    EXPECT_TRUE(session.stop());
    const std::uint8_t afterStop = grabStatus(xvfb.display());
    if (restore.empty()) {
        ::unsetenv("DISPLAY");
    } else {
        ::setenv("DISPLAY", restore.c_str(), 1);
    }
    ASSERT_TRUE(typed);

    const MacroSlot& slot = store.userMacros[0];
    ASSERT_EQ(slot.eventCount, 6);
    const std::vector<std::string> lines = eventListLines(slot);
    const char* const keyLines[] = {"[↓]LCONTROL", "[↓]L",      "[↑]L",
                                    "[↑]LCONTROL", "[↓]ESCAPE", "[↑]ESCAPE"};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(lines[2 * k], keyLines[k]) << k;
    }
    EXPECT_GE(slot.delays[3], 280);  // the pause before Escape
    EXPECT_LT(slot.delays[3], 5000);
    EXPECT_EQ(slot.delays[5], kDefaultDelayMs);
    EXPECT_EQ(afterStop, XCB_GRAB_STATUS_SUCCESS);
}

}  // namespace
}  // namespace mdx
