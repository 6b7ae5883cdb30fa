#pragma once

// What a check can learn about the user's desktop without a window: the kind of graphical
// session and whether a system tray is there to take the program's icon.

#include <cstdint>
#include <optional>
#include <string_view>

namespace mdx {

enum class DisplaySession : std::uint8_t { X11, Wayland, None };

// From XDG_SESSION_TYPE when it names x11 or wayland, else from which of WAYLAND_DISPLAY and
// DISPLAY is set (Wayland first: a Wayland session sets both for its X11 clients). Null
// pointers stand for unset variables.
DisplaySession displaySessionOf(const char* sessionType, const char* waylandDisplay,
                                const char* x11Display);
DisplaySession currentDisplaySession();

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
