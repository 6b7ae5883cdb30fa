#pragma once

// Choosing where the application in front comes from, at start, from what the session is: the
// X11 root window on X11, a KWin script on KDE Plasma's Wayland, the program's Shell extension on
// GNOME, the wlroots toplevel list on other Wayland compositors, and the running processes when
// nothing else answers.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "desktop/desktop_session.h"
#include "desktop/focus_source.h"

namespace mdx {

enum class FocusSourceKind { X11, KWin, GnomeShell, Wlroots, Processes };

// The sources worth trying in this family of session, best first; the processes come last.
std::vector<FocusSourceKind> focusSourceOrder(DesktopFamily family);

// What makes each source; a maker that is empty is skipped.
struct FocusSourceMakers {
    std::function<std::unique_ptr<FocusSource>()> x11;
    std::function<std::unique_ptr<FocusSource>()> wlroots;
    // busAddress: the bus the program's service is on ("" for the session bus).
    std::function<std::unique_ptr<FocusSource>(std::string busAddress)> kwin;
    std::function<std::unique_ptr<FocusSource>(std::string busAddress)> gnomeShell;
    std::function<std::unique_ptr<FocusSource>(
        std::filesystem::path procRoot, std::function<std::vector<std::string>()> ruleExecutables)>
        processes;
};

// The sources this build has.
FocusSourceMakers builtFocusSources();

struct FocusSourceContext {
    std::string busAddress;
    // The executables that have a rule, for the process source.
    std::function<std::vector<std::string>()> ruleExecutables;
};

// The first source of the order that starts telling listener; fails, naming each one tried and
// why it did not start, when none does.
Result<std::unique_ptr<FocusSource>> startFocusSource(DesktopFamily family,
                                                      const FocusSourceMakers& makers,
                                                      const FocusSourceContext& context,
                                                      const FocusListener& listener);

}  // namespace mdx
