#pragma once

// Which key capture a desktop session gets, and what the macro panel says when keys are caught
// only while the window has the focus.

#include <memory>
#include <string>

#include "macro/key_capture.h"
#include "profile/ui_language.h"

namespace mdx {

struct DesktopSession;

// The X11 grab when the session runs on X11, else the focus-only capture.
std::unique_ptr<KeyCapture> keyCaptureForSession(const DesktopSession& session);

// What the macro panel says while keys are caught only with the focus: English only for the
// setting the English button stores, Chinese otherwise.
std::string focusOnlyCaptureNotice(UiLanguage uiLanguage);

}  // namespace mdx
