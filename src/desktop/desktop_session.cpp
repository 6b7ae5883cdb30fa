/*
 * Turns the environment of the process into a settings backend. currentDesktopSession takes a
 * snapshot of the variables, desktopFamilyOf classifies that snapshot without asking the system,
 * and desktopSettingsForSession builds the backend for the family. Where nothing can be set, the
 * caller still gets a backend object, one made with the reasons, and describeSupport puts such
 * reasons into one line. The family depends on the DesktopSession alone, so one filled by hand
 * goes through the same choices.
 */
#include "desktop/desktop_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "desktop/gsettings_settings.h"
#include "desktop/kde_settings.h"
#include "desktop/xinput_settings.h"

namespace mdx {

namespace {

struct FamilyName {
    std::string_view desktop;  // as listed in $XDG_CURRENT_DESKTOP
    DesktopFamily family;      // on X11; KDE becomes KdeWayland on Wayland
};

// Desktops that keep the pointer speed in the GNOME mouse schema, and the two with their own.
constexpr std::array kFamilyNames{
    FamilyName{"GNOME", DesktopFamily::Gnome},
    FamilyName{"ubuntu", DesktopFamily::Gnome},
    FamilyName{"Budgie", DesktopFamily::Gnome},
    FamilyName{"Pantheon", DesktopFamily::Gnome},
    FamilyName{"X-Cinnamon", DesktopFamily::Cinnamon},
    FamilyName{"Cinnamon", DesktopFamily::Cinnamon},
    FamilyName{"KDE", DesktopFamily::KdeX11},
};

constexpr std::string_view kNoWaylandApi =
    "this Wayland compositor has no interface through which a program can set the pointer speed";
constexpr std::string_view kNoWaylandWheel =
    "this Wayland compositor has no interface through which a program can set the wheel lines";
constexpr std::string_view kRootForUser =
    "left alone when running as root for a user's session (run mdx-gmouse as that user)";

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values, which a plain char can hold for
               // non-ASCII bytes, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The first entry of the list that names a known desktop.
std::optional<DesktopFamily> listedFamily(std::string_view desktops) {
    // For "pop:GNOME" the first pass finds no match and cuts off "pop:", and the second returns
    // Gnome. The last entry has no colon, so the whole rest is cut off and the loop ends.
    while (!desktops.empty()) {
        const std::size_t colon = desktops.find(':');
        const std::string_view entry = desktops.substr(0, colon);
        for (const FamilyName& name : kFamilyNames) {
            if (equalIgnoringCase(entry, name.desktop)) {
                return name.family;
            }
        }
        desktops.remove_prefix(colon == std::string_view::npos ? desktops.size() : colon + 1);
    }
    return std::nullopt;
}

// A session type other than empty or "tty" decides alone, so "x11" is not Wayland even with
// WAYLAND_DISPLAY set. With "tty" or no type the variable decides, as for a compositor started
// from a console.
bool isWayland(const DesktopSession& session) {
    if (!session.sessionType.empty() && session.sessionType != "tty") {
        return session.sessionType == "wayland";
    }
    return session.waylandDisplay;
}

bool hasDisplay(const DesktopSession& session) {
    return isWayland(session) || session.sessionType == "x11" || session.x11Display;
}

// When the devices cannot be opened, the one message serves as the reason for both settings.
std::unique_ptr<SystemSettings> xinputOrNothing(const DesktopSession& session) {
    Result<std::unique_ptr<XInputDevices>> devices = openXInputDevices();
    if (!devices) {
        return makeUnsupportedSettings("X11", devices.message(), devices.message());
    }
    return makeXInputSettings(std::move(devices).value(), session.mouse);
}

std::string envOr(const char* name, std::string fallback) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::move(fallback);
}

}  // namespace

DesktopSession currentDesktopSession(MouseIds mouse) {
    DesktopSession session;
    session.sessionType = envOr("XDG_SESSION_TYPE", "");
    session.currentDesktop = envOr("XDG_CURRENT_DESKTOP", "");
    session.x11Display = !envOr("DISPLAY", "").empty();
    session.waylandDisplay = !envOr("WAYLAND_DISPLAY", "").empty();
    const std::string config = envOr("XDG_CONFIG_HOME", "");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory specification asks. The
    // folder must be known before isRootForUser can examine it.
    session.configDir = !config.empty() && config[0] == '/'
                            ? std::filesystem::path(config)
                            : std::filesystem::path(envOr("HOME", "/")) / ".config";
    session.rootForUser = isRootForUser(session.configDir);
    session.mouse = mouse;
    return session;
}

bool isRootForUser(const std::filesystem::path& configDir) {
    if (::geteuid() != 0) {
        return false;
    }
    struct stat folder {};
    // stat follows links, so the owner of the folder a link leads to counts. For root, a config
    // folder of uid 1000 gives true and one of uid 0 gives false.
    return ::stat(configDir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) ||
           folder.st_uid != 0;
}

DesktopFamily desktopFamilyOf(const DesktopSession& session) {
    if (!hasDisplay(session)) {
        return DesktopFamily::NoDisplay;
    }
    const bool wayland = isWayland(session);
    const std::optional<DesktopFamily> listed = listedFamily(session.currentDesktop);
    // The table lists KDE only as KdeX11, and the session type splits it here; the other listed
    // families are returned as they are.
    if (listed == DesktopFamily::KdeX11) {
        return wayland ? DesktopFamily::KdeWayland : DesktopFamily::KdeX11;
    }
    if (listed) {
        return *listed;
    }
    return wayland ? DesktopFamily::OtherWayland : DesktopFamily::OtherX11;
}

std::unique_ptr<SystemSettings> desktopSettingsForSession(const DesktopSession& session) {
    const DesktopFamily family = desktopFamilyOf(session);
    // Comes before a backend is made, so that none gets to touch the user's settings. Without a
    // display the "no desktop" reason below is given instead.
    if (session.rootForUser && family != DesktopFamily::NoDisplay) {
        return makeUnsupportedSettings("run as root", std::string(kRootForUser),
                                       std::string(kRootForUser));
    }
    switch (family) {
        case DesktopFamily::Gnome:
        case DesktopFamily::Cinnamon: {
            auto settings =
                makeGSettingsSettings(family == DesktopFamily::Gnome ? GSettingsDesktop::Gnome
                                                                     : GSettingsDesktop::Cinnamon);
            // XInput stands in only on X11. On Wayland the GSettings backend is returned even when
            // it cannot set the speed, and its support() says why.
            if (!settings->support().canSetPointerSpeed() && !isWayland(session)) {
                return xinputOrNothing(session);
            }
            return settings;
        }
        case DesktopFamily::KdeWayland:
        case DesktopFamily::KdeX11:
            return makeKdeSettings(
                {session.configDir, "", session.mouse, family == DesktopFamily::KdeWayland});
        case DesktopFamily::OtherX11:
            return xinputOrNothing(session);
        case DesktopFamily::OtherWayland:
            return makeUnsupportedSettings("Wayland", std::string(kNoWaylandApi),
                                           std::string(kNoWaylandWheel));
        case DesktopFamily::NoDisplay:
            break;
    }
    return makeUnsupportedSettings("no desktop", "no desktop session is running",
                                   "no desktop session is running");
}

std::string describeSupport(const DesktopSupport& support) {
    std::string line = support.family + ": ";
    if (support.canSetPointerSpeed() && support.canSetWheelLines()) {
        return line + "pointer speed and wheel lines can be set";
    }
    // Stays empty unless the pointer speed part is written. With both problems the line reads
    // "X11: pointer speed cannot be set: A; wheel lines cannot be set: B".
    std::string separator;
    if (!support.canSetPointerSpeed()) {
        line += "pointer speed cannot be set: " + support.pointerSpeedProblem;
        separator = "; ";
    }
    if (!support.canSetWheelLines()) {
        line += separator + "wheel lines cannot be set: " + support.wheelLinesProblem;
    }
    return line;
}

}  // namespace mdx
