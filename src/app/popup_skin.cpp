/*
 * Gathers what the popups draw with into one value and finds the screen rectangle to keep them on.
 * The layout tables go in as a pointer, so they must outlive the result.
 */
#include "app/popup_skin.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <mutex>

#include "session/session.h"
#include "skin/page_state.h"

namespace mdx::app {

PopupSkin popupSkin(const Session& session, const skin::SkinLayouts& layouts,
                    UiLanguage uiLanguage) {
    PopupSkin skin;
    skin.skinsDir = QString::fromStdString(session.paths().skinsDir().string());
    skin.layouts = &layouts;
    skin.uiLanguage = uiLanguage;
    const MacroStore& macros = session.macros();
    macros.withSlots([&] {
        skin.userMacroNames = skin::userMacroNames(macros);
        // The clamp keeps the count within userMacroNames, which has kMaxUserMacros entries,
        // whatever the store says.
        skin.userMacroCount = std::clamp<int>(macros.userMacroCount, 0, kMaxUserMacros);
    });
    return skin;
}

skin::LayoutRect screenArea(QPoint at, const QWidget& widget) {
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) {
        screen = widget.screen();
    }
    if (!screen) {
        // No screen at all: nothing to keep the popup on.
        return {INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
    }
    const QRect area = screen->availableGeometry();
    // Right and bottom lie one past the last pixel: x 100 and width 800 give 900, where
    // QRect::right() would give 899.
    return {area.x(), area.y(), area.x() + area.width(), area.y() + area.height()};
}

}  // namespace mdx::app
