#pragma once

// Choosing the desktop settings backend at start from what the session is and what answers:
// the session type, $XDG_CURRENT_DESKTOP, and whether the schema, the KWin service or the X
// extension is there.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "desktop/system_settings.h"

namespace mdx {

enum class DesktopFamily { Gnome, Cinnamon, KdeWayland, KdeX11, OtherX11, OtherWayland, NoDisplay };

struct DesktopSession {
    std::string sessionType;          // $XDG_SESSION_TYPE: "x11", "wayland", "tty", or empty
    std::string currentDesktop;       // $XDG_CURRENT_DESKTOP, a colon-separated list
    bool x11Display = false;          // $DISPLAY is set
    bool waylandDisplay = false;      // $WAYLAND_DISPLAY is set
    std::filesystem::path configDir;  // $XDG_CONFIG_HOME or ~/.config
    bool rootForUser = false;         // run as root (sudo) in a user's session
    MouseIds mouse;
};

// The running session, for the mouse with these ids.
DesktopSession currentDesktopSession(MouseIds mouse);

// Whether this process runs as root for a session other than root's own: the config folder is
// not root's (or is missing). Root would then write the user's files and follow the user's
// links, so the desktop is left alone.
bool isRootForUser(const std::filesystem::path& configDir);

// Which family the session belongs to, from the names alone.
DesktopFamily desktopFamilyOf(const DesktopSession& session);

// The backend for the session. A GNOME or Cinnamon session whose schema is missing falls back to
// XInput when it runs on X11; a Wayland compositor other than GNOME's and KDE's offers no way to
// set the pointer speed, which support() says; so does root in a user's session.
std::unique_ptr<SystemSettings> desktopSettingsForSession(const DesktopSession& session);

// One line for the log and the check command: the family, and each setting that cannot be set
// with the reason ("GNOME: wheel lines cannot be set: ..."), or that both can.
std::string describeSupport(const DesktopSupport& support);

}  // namespace mdx
