#pragma once

// The window needs a display. Without one, Qt ends the process with advice to reinstall it;
// these say instead that no display was found and point to the resident command, which needs
// none.

#include <optional>
#include <string>
#include <string_view>

namespace mdx::app {

// What the environment names: the X display, the Wayland display and the Qt platform.
struct DisplayEnvironment {
    std::string_view display;
    std::string_view waylandDisplay;
    std::string_view qtPlatform;

    static DisplayEnvironment ofProcess();
};

// The message when nothing names a display and no Qt platform was chosen (offscreen, for one,
// needs none); nothing when a display may be there.
std::optional<std::string> missingDisplayMessage(const DisplayEnvironment& environment);

// While it lives, Qt's fatal error (a display that is named but cannot be opened) prints the
// message that no display could be opened and ends the process with status 1 instead of an
// abort. Held around the construction of the QApplication only.
class DisplayFailureGuard {
  public:
    DisplayFailureGuard();
    ~DisplayFailureGuard();
    DisplayFailureGuard(const DisplayFailureGuard&) = delete;
    DisplayFailureGuard& operator=(const DisplayFailureGuard&) = delete;
};

}  // namespace mdx::app
