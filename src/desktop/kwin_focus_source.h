#pragma once

// KDE Plasma 5 and 6 on Wayland: a KWin script, loaded through org.kde.KWin /Scripting, follows
// the active window and calls SetActiveApplication on the program's service with its
// resourceClass, resourceName and pid. So the application in front arrives through the service,
// which the caller routes to its listener: start() only writes, loads and runs the script, and
// fails when KWin is not on the bus or refuses it. The script is unloaded when the object ends.

#include <memory>
#include <string>

#include "desktop/focus_source.h"

namespace mdx {

// busAddress empty: the user's session bus. The script is written to the runtime folder.
std::unique_ptr<FocusSource> makeKWinFocusSource(std::string busAddress = {});

}  // namespace mdx
