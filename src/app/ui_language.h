#pragma once

// What the interface language chooses in the application shell: the title and the menus.
// uiLanguage 0 is Chinese; any other value counts as English.

#include <QString>

#include "profile/ui_language.h"
#include "session/resident_state.h"

namespace mdx::app {

// The window title, which is also the tray tip.
QString languageTitle(UiLanguage uiLanguage);
// The tray tip while the mouse is unplugged and the program waits for it.
QString disconnectedTip(UiLanguage uiLanguage);
// The tray tip of a state in its language: the title, the profile and the DPI stage, or the
// disconnected tip.
QString stateTip(const ResidentState& state);

// The tray menu's exit item, which the window's own menu offers too.
QString exitProgramText(UiLanguage uiLanguage);
// The tray menu's item of the application profiles dialog, in the window's own menu too.
QString appProfilesText(UiLanguage uiLanguage);

}  // namespace mdx::app
