#pragma once

// Where the application in front comes from: the X11 root window, the wlroots toplevel list,
// KWin and GNOME Shell (through the program's bus service), or, on no other desktop, the running
// processes. Each source is one small class behind this interface, with a fake for tests.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/status.h"

namespace mdx {

// What is known of an application; a source fills what its desktop tells, the rest stays empty.
struct FocusedApplication {
    std::string wmClass;     // X11 WM_CLASS class, or KWin's resourceClass / GNOME's wm_class
    std::string wmInstance;  // X11 WM_CLASS instance, or KWin's resourceName
    std::string appId;       // Wayland app_id
    int pid = 0;             // 0: not known
    std::string executable;  // the file name of /proc/PID/exe, filled from pid when known

    bool operator==(const FocusedApplication&) const = default;
};

// Told of each change of the application in front, on the source's thread; an empty
// FocusedApplication means nothing is in front (a desktop, no window).
using FocusListener = std::function<void(const FocusedApplication&)>;

class FocusSource {
  public:
    virtual ~FocusSource() = default;
    // Names the source for `check` and messages, e.g. "X11 (_NET_ACTIVE_WINDOW)".
    virtual std::string_view name() const = 0;
    // Starts telling listener; fails with the reason when the desktop does not offer this source.
    // Stops when the object ends.
    virtual Status start(FocusListener listener) = 0;
};

}  // namespace mdx
