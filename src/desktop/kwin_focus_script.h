#pragma once

// The KWin script that tells the program's service which window is active. Plasma 6 names the
// signal windowActivated and the property activeWindow; Plasma 5 clientActivated and
// activeClient. KWin hands pid over as a signed number.

#include <string_view>

namespace mdx {

inline constexpr std::string_view kKWinFocusScript =
    R"js(// Written by mdx-gmouse; unloaded when it ends.
// Plasma 5 may hand the window's class over as bytes.
function text(value) {
    if (value === null || value === undefined) {
        return "";
    }
    if (value instanceof ArrayBuffer) {
        var bytes = new Uint8Array(value);
        var result = "";
        for (var i = 0; i < bytes.length; ++i) {
            result += String.fromCharCode(bytes[i]);
        }
        return result;
    }
    return String(value);
}
function tell(window) {
    var known = window !== null && window !== undefined;
    callDBus("org.mdxgmouse.Mouse1", "/org/mdxgmouse/Mouse1", "org.mdxgmouse.Mouse1",
             "SetActiveApplication", known ? text(window.resourceClass) : "",
             known ? text(window.resourceName) : "", known && window.pid > 0 ? window.pid : 0);
}
if (workspace.windowActivated !== undefined) {
    workspace.windowActivated.connect(tell);
    tell(workspace.activeWindow);
} else {
    workspace.clientActivated.connect(tell);
    tell(workspace.activeClient);
}
)js";

// The name KWin knows the script by, for loading and unloading it.
inline constexpr std::string_view kKWinFocusPlugin = "mdx-gmouse-focus";

}  // namespace mdx
