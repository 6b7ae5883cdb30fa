// The X11 capture on a private Xvfb, typed at with xdotool (real X input through XTEST, which
// goes wherever the server routes keys), while a small X client of the test holds the focus.
#include "input/x11_key_capture.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/keyboard_grab.h"
#include "support/patience.h"
#include "support/xvfb_server.h"
#include "system/command_runner.h"

namespace mdx {
namespace {

using namespace std::chrono_literals;

struct CaughtKey {
    bool pressed;
    std::uint8_t usage;
    KeyTime time;
};

// What the capture delivered, for the test thread to wait on.
class CaughtKeys {
  public:
    KeyHandler handler() {
        return [this](bool pressed, std::uint8_t usage, KeyTime time) {
            std::lock_guard lock(lock_);
            keys_.push_back({pressed, usage, time});
            changed_.notify_all();
        };
    }
    // The keys once there are at least count (or after a deadline, for a failing test).
    std::vector<CaughtKey> waitFor(std::size_t count) {
        std::unique_lock lock(lock_);
        changed_.wait_for(lock, test::kPatience, [&] { return keys_.size() >= count; });
        return keys_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<CaughtKey> keys_;
};

// A plain window of another client, given the keyboard focus; it reports the keys it gets.
class FocusedWindow {
  public:
    explicit FocusedWindow(const std::string& display)
        : connection_(xcb_connect(display.c_str(), nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        root_ = screen->root;
        window_ = xcb_generate_id(connection_);
        const std::uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 200, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK,
                          &events);
        xcb_map_window(connection_, window_);
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME);
    }
    ~FocusedWindow() { xcb_disconnect(connection_); }

    bool hasFocus() {
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr),
            &std::free);
        return reply && reply->focus == window_;
    }

    // Keycodes of the key events received, pressed ones positive, released ones negative, up
    // to the release of lastKeycode (or a deadline).
    std::vector<int> keysUntilRelease(int lastKeycode) {
        std::vector<int> keys;
        pollfd watched{xcb_get_file_descriptor(connection_), POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + test::kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const int type = event->response_type & 0x7F;
                const int keycode = reinterpret_cast<xcb_key_press_event_t*>(event)->detail;
                std::free(event);
                if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                    keys.push_back(type == XCB_KEY_PRESS ? keycode : -keycode);
                    if (type == XCB_KEY_RELEASE && keycode == lastKeycode) {
                        return keys;
                    }
                }
            }
            ::poll(&watched, 1, 100);
        }
        return keys;
    }

    std::uint8_t grabKeyboard() { return test::grabKeyboard(connection_, root_); }
    void ungrabKeyboard() {
        xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
        hasFocus();  // a round trip: the server has done it
    }

  private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_window_t window_ = 0;
};

// X keycodes of the US layout Xvfb starts with: evdev + 8.
constexpr int kKeycodeB = 56;

class X11KeyCaptureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (xvfb.display().empty()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        if (const char* old = std::getenv("DISPLAY")) {
            oldDisplay = old;
        }
        ::setenv("DISPLAY", xvfb.display().c_str(), 1);
        if (!xdotool({"version"})) {
            GTEST_SKIP() << "xdotool is not installed";
        }
        window.emplace(xvfb.display());
        ASSERT_TRUE(window->hasFocus());
    }
    void TearDown() override {
        capture.stop();
        if (oldDisplay) {
            ::setenv("DISPLAY", oldDisplay->c_str(), 1);
        } else {
            ::unsetenv("DISPLAY");
        }
    }
    std::optional<std::string> xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        return runner.run(args);
    }

    test::XvfbServer xvfb;
    std::optional<std::string> oldDisplay;
    ProcessRunner runner{10s};
    std::optional<FocusedWindow> window;
    X11KeyCapture capture{xvfb.display()};
    CaughtKeys caught;
};

TEST_F(X11KeyCaptureTest, EveryKeyReachesTheCaptureAndNoWindowUntilItStops) {
    ASSERT_TRUE(capture.start(caught.handler()));
    EXPECT_EQ(capture.scope(), CaptureScope::Global);
    // Ctrl+Alt+L and Alt+F4 would lock the screen and close a window; right Ctrl (by
    // keycode: by name xdotool also presses the left one)+A after a pause.
    ASSERT_TRUE(xdotool({"keydown", "Control_L", "keydown", "Alt_L", "key", "l",  "keyup", "Alt_L",
                         "keyup",   "Control_L", "keydown", "Alt_L", "key", "F4", "keyup", "Alt_L",
                         "sleep",   "0.25",      "keydown", "105",   "key", "a",  "keyup", "105"}));
    const std::vector<CaughtKey> keys = caught.waitFor(14);
    capture.stop();

    struct Expected {
        bool pressed;
        std::uint8_t usage;
    };
    const Expected expected[] = {
        {true, 0xE0},  {true, 0xE2}, {true, 0x0F},  {false, 0x0F}, {false, 0xE2},
        {false, 0xE0}, {true, 0xE2}, {true, 0x3D},  {false, 0x3D}, {false, 0xE2},
        {true, 0xE4},  {true, 0x04}, {false, 0x04}, {false, 0xE4},
    };
    ASSERT_EQ(keys.size(), std::size(expected));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].pressed, expected[i].pressed) << i;
        EXPECT_EQ(keys[i].usage, expected[i].usage) << i;
        if (i > 0) {
            EXPECT_GE(keys[i].time, keys[i - 1].time) << i;
        }
    }
    // The pause is the one between the key events at the server, not between their reading.
    EXPECT_GE(keys[10].time - keys[9].time, 240ms);

    // The window got none of those keys, and gets keys again now.
    ASSERT_TRUE(xdotool({"key", "b"}));
    EXPECT_EQ(window->keysUntilRelease(kKeycodeB), (std::vector<int>{kKeycodeB, -kKeycodeB}));
    EXPECT_EQ(window->grabKeyboard(), XCB_GRAB_STATUS_SUCCESS);
    window->ungrabKeyboard();
}

// The server repeats a held key (after 660 ms, every 40 ms) as release and press pairs.
TEST_F(X11KeyCaptureTest, AHeldKeyIsOnePressAndOneRelease) {
    ASSERT_TRUE(capture.start(caught.handler()));
    ASSERT_TRUE(xdotool({"keydown", "a", "sleep", "1.2", "keyup", "a", "key", "b"}));
    const std::vector<CaughtKey> keys = caught.waitFor(4);
    capture.stop();
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_TRUE(keys[0].pressed);
    EXPECT_EQ(keys[0].usage, 0x04);
    EXPECT_FALSE(keys[1].pressed);
    EXPECT_EQ(keys[1].usage, 0x04);
    EXPECT_GE(keys[1].time - keys[0].time, 1100ms);
    EXPECT_EQ(keys[2].usage, 0x05);
}

TEST_F(X11KeyCaptureTest, TheLayoutDoesNotChangeWhatIsCaught) {
    if (!runner.run({"setxkbmap", "fr"})) {
        GTEST_SKIP() << "setxkbmap cannot load the French layout";
    }
    ASSERT_TRUE(capture.start(caught.handler()));
    // On AZERTY the letter a sits where QWERTY has Q, and q where QWERTY has A.
    ASSERT_TRUE(xdotool({"key", "a", "key", "q"}));
    const std::vector<CaughtKey> keys = caught.waitFor(4);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].usage, 0x14);
    EXPECT_EQ(keys[2].usage, 0x04);
}

TEST_F(X11KeyCaptureTest, AKeyboardHeldByAnotherProgramIsReported) {
    ASSERT_EQ(window->grabKeyboard(), XCB_GRAB_STATUS_SUCCESS);
    const Status refused = capture.start(caught.handler());
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.message().find("another program holds the keyboard"), std::string::npos);
    window->ungrabKeyboard();
    ASSERT_TRUE(capture.start(caught.handler()));  // nothing was left behind
    capture.stop();
    capture.stop();
}

TEST_F(X11KeyCaptureTest, RestartingKeepsOneGrabAndStopReleasesIt) {
    ASSERT_TRUE(capture.start(caught.handler()));
    ASSERT_TRUE(capture.start(caught.handler()));
    EXPECT_EQ(window->grabKeyboard(), XCB_GRAB_STATUS_ALREADY_GRABBED);
    capture.stop();
    EXPECT_EQ(window->grabKeyboard(), XCB_GRAB_STATUS_SUCCESS);
    window->ungrabKeyboard();
}

TEST(X11KeyCapture, NoDisplayIsAClearError) {
    X11KeyCapture capture(":999");
    const Status status = capture.start([](bool, std::uint8_t, KeyTime) {});
    EXPECT_FALSE(status);
    EXPECT_NE(status.message().find("X display"), std::string::npos);
}

TEST(X11KeyCapture, TheEndOfTheServerEndsTheCapture) {
    std::optional<test::XvfbServer> xvfb(std::in_place);
    if (xvfb->display().empty()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    X11KeyCapture capture(xvfb->display());
    std::mutex lock;
    std::condition_variable lostSignal;
    std::optional<std::string> lost;
    ASSERT_TRUE(capture.start([](bool, std::uint8_t, KeyTime) {},
                              [&](const std::string& reason) {
                                  std::lock_guard guard(lock);
                                  lost = reason;
                                  lostSignal.notify_all();
                              }));
    xvfb.reset();
    std::unique_lock guard(lock);
    lostSignal.wait_for(guard, test::kPatience, [&] { return lost.has_value(); });
    ASSERT_TRUE(lost);
    EXPECT_NE(lost->find("lost"), std::string::npos);
    guard.unlock();
    capture.stop();
}

}  // namespace
}  // namespace mdx
