#include "app/popup_skin.h"

#include <algorithm>
#include <mutex>

#include "session/session.h"
#include "skin/page_state.h"

namespace mdx::app {

PopupSkin popupSkin(const Session& session, const skin::SkinLayouts& layouts, int uiLanguage) {
    PopupSkin skin;
    skin.skinsDir = QString::fromStdString(session.paths().skinsDir().string());
    skin.layouts = &layouts;
    skin.uiLanguage = uiLanguage;
    const MacroStore& macros = session.macros();
    std::lock_guard lock(macros.slotLock);
    skin.userMacroNames = skin::userMacroNames(macros);
    skin.userMacroCount = std::clamp<int>(macros.userMacroCount, 0, kMaxUserMacros);
    return skin;
}

}  // namespace mdx::app
