#include "input/capture_for_session.h"

#include "desktop/desktop_session.h"
#include "input/focus_key_capture.h"
#include "input/x11_key_capture.h"

namespace mdx {

namespace {

// An X11 session, or a display without a session type that is not also a Wayland one. Under
// Wayland $DISPLAY names Xwayland, whose grab would catch keys only for X windows.
bool runsOnX11(const DesktopSession& session) {
    if (!session.sessionType.empty() && session.sessionType != "tty") {
        return session.sessionType == "x11";
    }
    return session.x11Display && !session.waylandDisplay;
}

}  // namespace

std::unique_ptr<KeyCapture> keyCaptureForSession(const DesktopSession& session) {
    if (runsOnX11(session)) {
        return std::make_unique<X11KeyCapture>();
    }
    return std::make_unique<FocusKeyCapture>();
}

std::string focusOnlyCaptureNotice(UiLanguage uiLanguage) {
    if (uiLanguage.isEnglishAsStored()) {
        return "Keys are recorded only while this window has the focus (Wayland).";
    }
    return "仅在本窗口获得焦点时录制按键（Wayland）。";
}

}  // namespace mdx
