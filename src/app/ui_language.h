#pragma once

// What the interface language chooses in the application shell: title, prompt, menus, font.
// uiLanguage 0 is Chinese; any other value counts as English.

#include <QFont>
#include <QString>

namespace mdx::app {

constexpr bool isEnglish(int uiLanguage) {
    return uiLanguage != 0;
}

// The window title, which is also the tray tip.
QString languageTitle(int uiLanguage);

int trayMenuResource(int uiLanguage);
int macroMenuResource(int uiLanguage);

// The text font of lists, edit boxes, menus and captions: a fixed-pitch face 14 pixels high and
// 7 wide in English, a Song face 12 high and 6 wide in Chinese. The faces of the original
// system are tried first; the width is matched by stretching whichever face is found.
QFont languageFont(int uiLanguage);

}  // namespace mdx::app
