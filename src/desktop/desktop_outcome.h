#pragma once

// The desktop step of an apply and of the exit: each setting is changed only when it can be
// read and differs (every change costs the desktop a settings write and a notification of
// every program). A setting that does not reach the desktop is noted with the reason, so that
// the window and the command line can say so; the mouse's part of the apply is not affected.

#include <string>
#include <vector>

#include "desktop/system_settings.h"

namespace mdx {

struct DesktopOutcome {
    std::vector<std::string> notApplied;  // "wheel lines (4): GNOME has no setting ..."

    bool complete() const { return notApplied.empty(); }
    // One line for the user, empty when everything reached the desktop.
    std::string summary() const;
};

DesktopOutcome setDesktopSettings(SystemSettings& settings, int pointerSpeed, int wheelLines);

// The exit: the pointer speed back to neutral; the wheel lines stay as the profile set them.
DesktopOutcome setNeutralPointerSpeed(SystemSettings& settings);

}  // namespace mdx
