#pragma once

// GNOME Shell (Wayland and X11): the program's own Shell extension follows the focused window
// and calls SetActiveApplication on the program's service with its wm_class, instance and pid.
// So the application in front arrives through the service, which the caller routes to its
// listener: start() only checks through org.gnome.Shell.Extensions that the extension is
// installed and enabled, and fails with how to enable it otherwise.

#include <memory>
#include <string>
#include <string_view>

#include "desktop/focus_source.h"

namespace mdx {

inline constexpr std::string_view kGnomeExtensionUuid = "mdx-gmouse-focus@mdxgmouse.org";

enum class GnomeExtensionState {
    NoShell,       // GNOME Shell is not on the session bus
    NotInstalled,  // the Shell does not know the extension
    Disabled,      // installed, not enabled
    Failed,        // enabled, but the Shell could not run it (an error, or a version it refuses)
    Enabled,
};

struct GnomeExtensionReport {
    GnomeExtensionState state = GnomeExtensionState::NoShell;
    std::string text;  // one line for `check`: the state, and for a disabled one how to enable it
};

// busAddress empty: the user's session bus.
GnomeExtensionReport gnomeExtensionState(const std::string& busAddress = {});

std::unique_ptr<FocusSource> makeGnomeFocusSource(std::string busAddress = {});

}  // namespace mdx
