#pragma once

// What a resident instance (the window or `mdx-gmouse run`) shows to the desktop: the state
// behind the session bus service's properties and the desktop notices, who changed it, and the
// calls the service hands to the instance. The service, the notices and both instances are
// built on these few types.

#include <optional>
#include <string>
#include <string_view>

#include "desktop/mouse_bus_names.h"
#include "profile/ui_language.h"

namespace mdx {

struct ResidentState {
    int currentProfile = 1;  // 1-5
    int dpiStage = 1;        // 1-4, of the current profile
    int dpi = 0;             // the DPI value of that stage
    bool connected = false;
    UiLanguage language = UiLanguage::english();

    bool operator==(const ResidentState&) const = default;
};

// Who made a change: the notices tell of changes made from outside the window.
enum class ChangeSource {
    Start,        // the instance started; nothing is announced as a notice
    Window,       // the window's own pages and buttons
    Tray,         // the tray menu
    Service,      // a method of the bus service (scripts and the command line)
    Files,        // another program edited the files (Reload)
    MouseButton,  // the mouse switched its DPI stage itself
    Plug,         // the mouse was unplugged or plugged in, or the computer resumed
    Application,  // the application in front has a rule, or the one before the first came back
};

// Told of every change, on the thread that made it; must return quickly.
class ResidentStateListener {
  public:
    virtual ~ResidentStateListener() = default;
    virtual void stateChanged(const ResidentState& before, const ResidentState& after,
                              ChangeSource source) = 0;
};

// A refusal or failure of a service call: name is one of mouse_bus::kError*.
struct ServiceError {
    std::string_view name;
    std::string message;
};
using ServiceReply = std::optional<ServiceError>;  // empty: done

// What the service's methods ask of the instance. Called on the service's thread; each returns
// once the work is done (ApplyProfile after the mouse has the fifteenth report). The service has
// checked the ranges (profile 1-5, stage 1-4) before calling.
class ResidentHost {
  public:
    virtual ~ResidentHost() = default;
    // What the profile button followed by apply does.
    virtual ServiceReply applyProfile(int profile) = 0;
    // The current profile's stage, stored and applied; a stage that is off is refused.
    virtual ServiceReply setDpiStage(int stage) = 0;
    // Reads config.ini and the macro files again after another program edited them.
    virtual ServiceReply reload() = 0;
    virtual ServiceReply showWindow() = 0;
    // The exit sequence; the instance ends after replying.
    virtual ServiceReply quit() = 0;
};

}  // namespace mdx
