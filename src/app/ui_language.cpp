#include "app/ui_language.h"

#include "app/menu_resources.h"
#include "platform/ui_language.h"

namespace mdx::app {

QString languageTitle(int uiLanguage) {
    return UiLanguage(uiLanguage).isEnglish() ? QStringLiteral("MIRODEX R520V GAMING MOUSE")
                                              : QStringLiteral("米罗德R520V竞技游戏鼠标");
}

QString disconnectedTip(int uiLanguage) {
    return languageTitle(uiLanguage) + (UiLanguage(uiLanguage).isEnglish()
                                            ? QStringLiteral(" - mouse disconnected")
                                            : QStringLiteral(" - 鼠标已断开"));
}

int trayMenuResource(int uiLanguage) {
    return UiLanguage(uiLanguage).isEnglish() ? kTrayMenuEnglish : kTrayMenuChinese;
}

QString exitProgramText(int uiLanguage) {
    for (const MenuNode& popup : menuResource(trayMenuResource(uiLanguage))) {
        for (const MenuNode& item : popup.submenu) {
            if (item.command == MenuCommand::ExitDriverEnglish ||
                item.command == MenuCommand::ExitDriverChinese) {
                return QString::fromUtf8(item.text.data(), qsizetype(item.text.size())).trimmed();
            }
        }
    }
    return QStringLiteral("Exit");
}

int macroMenuResource(int uiLanguage) {
    return UiLanguage(uiLanguage).isEnglish() ? kMacroMenuEnglish : kMacroMenuChinese;
}

}  // namespace mdx::app
