/*
 * Checks the key capture that is fed by its own window, and the choice of a capture for a desktop
 * session. The fed capture takes X11 keycodes and hands usages to the callback given to start(),
 * but only between start() and stop(). The choice is checked through the scope of the returned
 * capture: Global or FocusOnly.
 */
#include "input/capture_for_session.h"

#include <gtest/gtest.h>

#include <vector>

#include "desktop/desktop_session.h"
#include "input/focus_key_capture.h"

namespace mdx {
namespace {

struct Fed {
    bool pressed;
    std::uint8_t usage;
    KeyTime time;
};

TEST(FocusKeyCapture, TakesTheWindowsKeysOnlyWhileStarted) {
    FocusKeyCapture capture;
    EXPECT_EQ(capture.scope(), CaptureScope::FocusOnly);
    std::vector<Fed> fed;
    const KeyTime t0{};
    capture.feedKey(true, 38, t0);  // before start: dropped
    ASSERT_TRUE(capture.start([&](bool pressed, std::uint8_t usage, KeyTime time) {
        fed.push_back({pressed, usage, time});
    }));
    capture.feedKey(true, 50, t0 + std::chrono::milliseconds(5));  // left Shift
    capture.feedKey(true, 38, t0 + std::chrono::milliseconds(9));  // A
    // Keycode 0 has no usage, so the callback must not run; otherwise fed would hold four entries.
    capture.feedKey(false, 0, t0);                                 // no key: dropped
    capture.feedKey(false, 38, t0 + std::chrono::milliseconds(20));
    capture.stop();
    capture.feedKey(false, 50, t0);  // after stop: dropped
    // A second stop must do no harm.
    capture.stop();

    // Of six keys fed, the three with a usage between start and stop arrive. This must be an
    // ASSERT because the entries are indexed below.
    ASSERT_EQ(fed.size(), 3u);
    EXPECT_TRUE(fed[0].pressed);
    EXPECT_EQ(fed[0].usage, 0xE1);
    EXPECT_EQ(fed[1].usage, 0x04);
    EXPECT_FALSE(fed[2].pressed);
    EXPECT_EQ(fed[2].time, t0 + std::chrono::milliseconds(20));
}

// In each row the scope is Global exactly when there is an X11 display and no Wayland display. An
// X11 display alone is not enough, because under Wayland a grab through Xwayland does not catch
// keys meant for native Wayland windows.
TEST(KeyCaptureForSession, GrabsOnlyOnX11) {
    struct Case {
        const char* sessionType;
        bool x11;
        bool wayland;
        CaptureScope scope;
    };
    const Case cases[] = {
        {"x11", true, false, CaptureScope::Global},
        {"wayland", true, true, CaptureScope::FocusOnly},  // $DISPLAY is Xwayland
        {"wayland", false, true, CaptureScope::FocusOnly},
        {"", true, false, CaptureScope::Global},
        {"tty", true, false, CaptureScope::Global},
        {"", true, true, CaptureScope::FocusOnly},
        {"", false, false, CaptureScope::FocusOnly},
    };
    for (const Case& c : cases) {
        DesktopSession session;
        session.sessionType = c.sessionType;
        session.x11Display = c.x11;
        session.waylandDisplay = c.wayland;
        const auto capture = keyCaptureForSession(session);
        EXPECT_EQ(capture->scope(), c.scope) << c.sessionType << c.x11 << c.wayland;
    }
}

TEST(KeyCaptureForSession, TheFocusNoticeInBothLanguages) {
    EXPECT_NE(focusOnlyCaptureNotice(UiLanguage::english()).find("focus"), std::string::npos);
    EXPECT_NE(focusOnlyCaptureNotice(UiLanguage::chinese()).find("焦点"), std::string::npos);
    EXPECT_NE(focusOnlyCaptureNotice(UiLanguage::chinese()),
              focusOnlyCaptureNotice(UiLanguage::english()));
}

}  // namespace
}  // namespace mdx
