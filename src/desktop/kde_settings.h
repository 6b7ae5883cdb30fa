#pragma once

// KDE Plasma 5 and 6. On Wayland the pointer speed belongs to KWin, per input device: it is set
// on this mouse's devices through KWin's org.kde.KWin.InputDevice objects, and written to the
// device's group in kcminputrc so that the next session starts with it. On X11 it is the [Mouse]
// group of kcminputrc. Wheel lines are [KDE] WheelScrollLines in kdeglobals on both. Running
// programs are told through the KGlobalSettings change signal on the session bus.

#include <filesystem>
#include <memory>
#include <string>

#include "desktop/system_settings.h"

namespace mdx {

struct KdeSession {
    std::filesystem::path configDir;  // where kcminputrc and kdeglobals live
    std::string busAddress;           // empty: the user's session bus
    MouseIds mouse;
    bool wayland = false;
};

std::unique_ptr<SystemSettings> makeKdeSettings(const KdeSession& session);

}  // namespace mdx
