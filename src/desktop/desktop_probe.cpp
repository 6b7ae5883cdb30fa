/*
 * Works out which graphical session the process runs in and whether something will take a tray
 * icon. The session comes from environment variables, and an X11 result is then tested by
 * connecting to the server. The tray is asked for in two places, over D-Bus and over xcb; each
 * answer is yes, no or nothing, and trayPresenceOf reduces the pair to one verdict. No state is
 * kept between calls: connections are opened and closed within each one.
 */
#include "desktop/desktop_probe.h"

#include <systemd/sd-bus.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace mdx {

namespace {

bool isSet(const char* value) {
    return value != nullptr && value[0] != '\0';
}

// A failed step gives nothing rather than false, so that a bus that cannot be reached is not taken
// for a missing watcher.
std::optional<bool> askStatusNotifierWatcher() {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) {
        return std::nullopt;
    }
    // Closes the bus on each return below; the reply is released by hand before that.
    const std::unique_ptr<sd_bus, decltype(&sd_bus_flush_close_unref)> owned(
        bus, sd_bus_flush_close_unref);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int called = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                          "org.freedesktop.DBus", "NameHasOwner", &error, &reply,
                                          "s", "org.kde.StatusNotifierWatcher");
    sd_bus_error_free(&error);
    if (called < 0) {
        return std::nullopt;
    }
    int hasOwner = 0;
    const int read = sd_bus_message_read(reply, "b", &hasOwner);
    sd_bus_message_unref(reply);
    if (read < 0) {
        return std::nullopt;
    }
    return hasOwner != 0;
}

std::optional<bool> askX11TrayOwner() {
    if (!isSet(std::getenv("DISPLAY"))) {
        return std::nullopt;
    }
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owned(connection,
                                                                             xcb_disconnect);
    // xcb_connect returns an object even when it fails, so failure shows only here and the object
    // still has to be disconnected.
    if (xcb_connection_has_error(connection) != 0) {
        return std::nullopt;
    }
    // The selection is named per screen: DISPLAY=:0.1 sets screen to 1 and the name to
    // _NET_SYSTEM_TRAY_S1.
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    // The 0 has the server create a missing atom, so a screen that never had a tray ends as false,
    // not as nothing.
    const xcb_intern_atom_cookie_t atomCookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str());
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection, atomCookie, nullptr);
    if (atom == nullptr) {
        return std::nullopt;
    }
    const xcb_get_selection_owner_cookie_t ownerCookie =
        xcb_get_selection_owner(connection, atom->atom);
    std::free(atom);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, ownerCookie, nullptr);
    if (owner == nullptr) {
        return std::nullopt;
    }
    const bool hasOwner = owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return hasOwner;
}

}  // namespace

DisplaySession displaySessionOf(const char* sessionType, const char* waylandDisplay,
                                const char* x11Display) {
    if (isSet(sessionType) && std::strcmp(sessionType, "wayland") == 0) {
        return DisplaySession::Wayland;
    }
    if (isSet(sessionType) && std::strcmp(sessionType, "x11") == 0) {
        return DisplaySession::X11;
    }
    if (isSet(waylandDisplay)) {
        return DisplaySession::Wayland;
    }
    return isSet(x11Display) ? DisplaySession::X11 : DisplaySession::None;
}

bool x11DisplayAnswers(const char* display) {
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

DisplaySession currentDisplaySession() {
    const DisplaySession session = displaySessionOf(
        std::getenv("XDG_SESSION_TYPE"), std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"));
    if (session == DisplaySession::X11 && !x11DisplayAnswers(nullptr)) {
        return DisplaySession::X11Unreachable;
    }
    return session;
}

TrayPresence trayPresenceOf(const TrayAnswers& answers) {
    if (answers.statusNotifierWatcher.value_or(false) || answers.x11TrayOwner.value_or(false)) {
        return TrayPresence::Present;
    }
    // Tests whether an answer exists, not what it is: {nothing, false} is Absent, {nothing,
    // nothing} is Unknown.
    if (answers.statusNotifierWatcher || answers.x11TrayOwner) {
        return TrayPresence::Absent;
    }
    return TrayPresence::Unknown;
}

TrayAnswers askSystemTray() {
    return TrayAnswers{askStatusNotifierWatcher(), askX11TrayOwner()};
}

}  // namespace mdx
