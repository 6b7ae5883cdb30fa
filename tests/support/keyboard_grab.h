#pragma once

// A client's own grab of the X server's keyboard, to see whether another client holds it.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace mdx::test {

// The status of the grab on the root window (XCB_GRAB_STATUS_SUCCESS: the keyboard was free and
// is now this client's); 255 when the server did not answer.
inline std::uint8_t grabKeyboard(xcb_connection_t* connection, xcb_window_t root) {
    std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&std::free)> reply(
        xcb_grab_keyboard_reply(connection,
                                xcb_grab_keyboard(connection, 0, root, XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr),
        &std::free);
    return reply ? reply->status : 255;
}

}  // namespace mdx::test
