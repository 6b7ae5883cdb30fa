#include "input/x11_key_capture.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
// xkb.h names a field "explicit", which C++ reserves.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <bitset>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "input/physical_keys.h"

namespace mdx {

namespace {

struct FreeEvent {
    void operator()(xcb_generic_event_t* event) const { std::free(event); }
};
using Event = std::unique_ptr<xcb_generic_event_t, FreeEvent>;

std::uint8_t eventType(const Event& event) {
    return event->response_type & 0x7F;
}

bool isKeyEvent(const Event& event) {
    return eventType(event) == XCB_KEY_PRESS || eventType(event) == XCB_KEY_RELEASE;
}

const xcb_key_press_event_t& keyEvent(const Event& event) {
    return *reinterpret_cast<const xcb_key_press_event_t*>(event.get());
}

std::string grabRefusal(std::uint8_t status) {
    switch (status) {
        case XCB_GRAB_STATUS_ALREADY_GRABBED:
            return "another program holds the keyboard";
        case XCB_GRAB_STATUS_FROZEN:
            return "the keyboard is frozen by another program's grab";
        case XCB_GRAB_STATUS_NOT_VIEWABLE:
            return "the root window is not viewable";
        default:
            return "the X server refused the keyboard grab";
    }
}

// Asks the server to repeat a held key as presses alone, which the recorder drops as repeats,
// instead of release and press pairs that look like the user's own.
void askForDetectableRepeat(xcb_connection_t* connection) {
    std::free(xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
        nullptr));
    std::free(xcb_xkb_per_client_flags_reply(
        connection,
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD,
                                 XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                 XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
        nullptr));
}

xcb_window_t rootOfScreen(xcb_connection_t* connection, int screenNumber) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    return screens.rem > 0 ? screens.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

// Server timestamps (milliseconds, wrapping at 2^32) placed on the steady clock from the first
// key on, so that pauses are those between the key events, not between their reading.
class ServerTimeline {
  public:
    KeyTime at(xcb_timestamp_t serverTime) {
        if (!origin_) {
            origin_ = serverTime;
            steadyOrigin_ = std::chrono::steady_clock::now();
        }
        const auto since = static_cast<std::int32_t>(serverTime - *origin_);
        return steadyOrigin_ + std::chrono::milliseconds(since);
    }

  private:
    std::optional<xcb_timestamp_t> origin_;
    KeyTime steadyOrigin_;
};

}  // namespace

X11KeyCapture::~X11KeyCapture() {
    stop();
}

Status X11KeyCapture::start(KeyHandler onKey, CaptureLostHandler onLost) {
    stop();
    int screenNumber = 0;
    connection_ = xcb_connect(display_.empty() ? nullptr : display_.c_str(), &screenNumber);
    if (xcb_connection_has_error(connection_) != 0) {
        closeConnection();
        return Status::error("cannot catch the keyboard: no connection to the X display");
    }
    askForDetectableRepeat(connection_);
    const xcb_window_t root = rootOfScreen(connection_, screenNumber);
    xcb_generic_error_t* error = nullptr;
    std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&std::free)> reply(
        xcb_grab_keyboard_reply(connection_,
                                xcb_grab_keyboard(connection_, 0, root, XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                &error),
        &std::free);
    std::free(error);
    if (!reply || reply->status != XCB_GRAB_STATUS_SUCCESS) {
        const std::string reason =
            reply ? grabRefusal(reply->status) : "the X server refused the keyboard grab";
        closeConnection();
        return Status::error("cannot catch the keyboard: " + reason);
    }
    wakeFd_.reset(::eventfd(0, EFD_CLOEXEC));
    if (!wakeFd_.valid()) {
        closeConnection();
        return Status::error("cannot catch the keyboard: no event descriptor");
    }
    onKey_ = std::move(onKey);
    onLost_ = std::move(onLost);
    thread_ = std::thread([this] { run(); });
    return {};
}

void X11KeyCapture::stop() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd_.get(), &one, sizeof one);
        thread_.join();
    }
    closeConnection();
    onKey_ = nullptr;
    onLost_ = nullptr;
}

void X11KeyCapture::closeConnection() {
    if (connection_ != nullptr) {
        if (xcb_connection_has_error(connection_) == 0) {
            // Ungrab and wait for the server's answer: when stop() returns, other windows
            // receive keys again.
            xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
            std::free(
                xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        }
        xcb_disconnect(connection_);
        connection_ = nullptr;
    }
    wakeFd_.reset();
}

void X11KeyCapture::run() {
    ServerTimeline timeline;
    // By keycode: a press of a held key is its repeat, and the release of a key held since
    // before the grab has no press to end; neither reaches the recorder.
    std::bitset<256> held;
    Event pending;
    auto nextEvent = [&] {
        return pending ? std::move(pending) : Event(xcb_poll_for_event(connection_));
    };
    pollfd watched[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0},
                         {wakeFd_.get(), POLLIN, 0}};
    for (;;) {
        while (Event event = nextEvent()) {
            if (!isKeyEvent(event)) {
                continue;
            }
            const xcb_key_press_event_t& key = keyEvent(event);
            const bool pressed = eventType(event) == XCB_KEY_PRESS;
            if (!pressed) {
                // A server without XKB repeats a held key as a release and a press with one
                // timestamp, sent together; neither is a step.
                pending.reset(xcb_poll_for_event(connection_));
                if (pending && eventType(pending) == XCB_KEY_PRESS &&
                    keyEvent(pending).detail == key.detail && keyEvent(pending).time == key.time) {
                    pending.reset();
                    continue;
                }
            }
            if (held.test(key.detail) == pressed) {
                continue;
            }
            held.set(key.detail, pressed);
            const std::uint8_t usage = usageOfX11Keycode(key.detail);
            if (usage != 0) {
                onKey_(pressed, usage, timeline.at(key.time));
            }
        }
        if (xcb_connection_has_error(connection_) != 0) {
            if (onLost_) {
                onLost_("the connection to the X display was lost");
            }
            return;
        }
        if (::poll(watched, 2, -1) < 0 && errno != EINTR) {
            if (onLost_) {
                onLost_("waiting for keys failed");
            }
            return;
        }
        if ((watched[1].revents & POLLIN) != 0) {
            return;
        }
    }
}

}  // namespace mdx
