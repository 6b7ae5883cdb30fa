#pragma once

// What the function menus and the warning window are drawn from: the skins folder, the layout
// tables (function names, warning layout), the language and the user macros' names, taken when
// the popup opens.

#include <QPoint>
#include <QString>
#include <array>
#include <string>

#include "macro/macro_store.h"
#include "profile/ui_language.h"
#include "skin/function_menu_plan.h"
#include "skin/layout.h"

class QWidget;

namespace mdx {
class Session;
}

namespace mdx::app {

struct PopupSkin {
    QString skinsDir;
    // The window's skin owns the tables for the life of the process.
    const skin::SkinLayouts* layouts = nullptr;
    UiLanguage uiLanguage;
    std::array<std::string, kMaxUserMacros> userMacroNames{};
    int userMacroCount = 0;

    skin::MenuCaptions captions() const { return {layouts, userMacroNames, userMacroCount}; }
};

PopupSkin popupSkin(const Session& session, const skin::SkinLayouts& layouts,
                    UiLanguage uiLanguage);

// The available area of the screen that holds `at` (or else the widget's screen), which popups
// are kept on.
skin::LayoutRect screenArea(QPoint at, const QWidget& widget);

}  // namespace mdx::app
