#pragma once

// The application in front on a wlroots compositor (sway, Hyprland, labwc, river, Wayfire,
// niri): the compositor's list of toplevels, where the one in the activated state is in front.
// The list gives the app_id alone; the pid stays 0.

#include <memory>
#include <string>

#include "desktop/focus_source.h"

namespace mdx {

// On the display named by display (a name in XDG_RUNTIME_DIR, or an absolute socket path), or
// on WAYLAND_DISPLAY's when empty.
std::unique_ptr<FocusSource> makeWlrFocusSource(std::string display = {});

}  // namespace mdx
