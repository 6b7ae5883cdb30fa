#pragma once

// The application in front on an X11 desktop: the window manager names the active window in the
// root window's _NET_ACTIVE_WINDOW, whose WM_CLASS and _NET_WM_PID tell the application. A
// thread of its own blocks on the display connection and a stop descriptor; it tells the window
// in front when it starts, then each change. On a display whose window manager has not announced
// _NET_ACTIVE_WINDOW in _NET_SUPPORTED (none yet at login, or one that does not keep it) it
// starts all the same with nothing in front, and follows the first one that does.

#include <memory>
#include <string>

#include "desktop/focus_source.h"

namespace mdx {

// display: as in $DISPLAY; empty takes $DISPLAY. start() fails without the display, not for
// want of a window manager.
std::unique_ptr<FocusSource> makeX11FocusSource(std::string display = {});

}  // namespace mdx
