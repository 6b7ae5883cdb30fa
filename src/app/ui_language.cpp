#include "app/ui_language.h"

#include "app/menu_resources.h"

namespace mdx::app {

QString languageTitle(int uiLanguage) {
    return isEnglish(uiLanguage) ? QStringLiteral("MIRODEX R520V GAMING MOUSE")
                                 : QStringLiteral("米罗德R520V竞技游戏鼠标");
}

QString disconnectedTip(int uiLanguage) {
    return languageTitle(uiLanguage) + (isEnglish(uiLanguage)
                                            ? QStringLiteral(" - mouse disconnected")
                                            : QStringLiteral(" - 鼠标已断开"));
}

int trayMenuResource(int uiLanguage) {
    return isEnglish(uiLanguage) ? kTrayMenuEnglish : kTrayMenuChinese;
}

int macroMenuResource(int uiLanguage) {
    return isEnglish(uiLanguage) ? kMacroMenuEnglish : kMacroMenuChinese;
}

}  // namespace mdx::app
