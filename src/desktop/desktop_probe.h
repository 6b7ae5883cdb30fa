#pragma once

// What a check can learn about the user's desktop without a window: the kind of graphical
// session and whether a system tray is there to take the program's icon.

#include <cstdint>
#include <optional>
#include <string_view>

namespace mdx {

// X11Unreachable: an X11 session by its variables, but no X server answers at DISPLAY.
enum class DisplaySession : std::uint8_t { X11, Wayland, None, X11Unreachable };

// From XDG_SESSION_TYPE when it names x11 or wayland, else from which of WAYLAND_DISPLAY and
// DISPLAY is set (Wayland first: a Wayland session sets both for its X11 clients). Null
// pointers stand for unset variables.
DisplaySession displaySessionOf(const char* sessionType, const char* waylandDisplay,
                                const char* x11Display);
// The session of this process; an X11 one is asked whether its X server answers.
DisplaySession currentDisplaySession();

// Whether an X server accepts a connection at display (null: $DISPLAY).
bool x11DisplayAnswers(const char* display);

enum class TrayPresence : std::uint8_t { Present, Absent, Unknown };

// The answers of the two places a tray icon can go: a StatusNotifier watcher on the session
// bus and an X11 tray selection owner. Each is nothing when that place could not be asked.
struct TrayAnswers {
    std::optional<bool> statusNotifierWatcher;
    std::optional<bool> x11TrayOwner;
};
TrayPresence trayPresenceOf(const TrayAnswers& answers);

// Asks the session bus (sd-bus) and, when DISPLAY is set, the X server (xcb).
TrayAnswers askSystemTray();

}  // namespace mdx
