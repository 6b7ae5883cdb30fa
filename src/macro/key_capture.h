#pragma once

// Catching the keyboard while a macro is recorded. One backend per desktop: on X11 the whole
// display's keyboard is grabbed, so keys reach the recorder and no other window; elsewhere
// (Wayland) no program can do that, and the window feeds the keys it receives while it has the
// focus. Keys arrive as HID usages of the physical key, never as text.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/status.h"

namespace mdx {

enum class CaptureScope {
    Global,    // every key of the display, whichever window has the focus
    FocusOnly  // only the keys the program's own window receives
};

using KeyTime = std::chrono::steady_clock::time_point;
// A press or release of the key with this usage. A backend calls it from its own thread
// (Global) or from the thread that feeds it (FocusOnly), one call at a time.
using KeyHandler = std::function<void(bool pressed, std::uint8_t usage, KeyTime time)>;
// The capture ended by itself (the display went away); no key follows. Called once, from the
// backend's thread; stop() is still to be called.
using CaptureLostHandler = std::function<void(const std::string& reason)>;

class KeyCapture {
  public:
    virtual ~KeyCapture() = default;

    virtual CaptureScope scope() const = 0;
    // Starts delivering keys; a capture already running is stopped first. An error leaves
    // nothing caught.
    virtual Status start(KeyHandler onKey, CaptureLostHandler onLost = {}) = 0;
    // Stops delivering keys and releases the keyboard; once it returns no handler runs. Safe to
    // call at any time, repeatedly. Never call it from a handler.
    virtual void stop() = 0;
    // A key the program's window received, by its X11 keycode (what Qt's nativeScanCode() gives
    // on X11 and Wayland alike). Only the focus-only capture takes them; the grab has the keys
    // before any window does.
    virtual void feedKey(bool /*pressed*/, unsigned /*x11Keycode*/, KeyTime /*time*/) {}
};

}  // namespace mdx
