/*
 * Builds the texts of the application shell in the chosen language. The tips start with
 * languageTitle, so title and tray agree, while the menu items come from the shared table behind
 * menuText.
 */
#include "app/ui_language.h"

#include "app/menu_texts.h"
#include "profile/ui_language.h"

namespace mdx::app {

QString languageTitle(UiLanguage uiLanguage) {
    return uiLanguage.isEnglish() ? QStringLiteral("MIRODEX R520V GAMING MOUSE")
                                  : QStringLiteral("米罗德R520V竞技游戏鼠标");
}

QString disconnectedTip(UiLanguage uiLanguage) {
    return languageTitle(uiLanguage) + (uiLanguage.isEnglish()
                                            ? QStringLiteral(" - mouse disconnected")
                                            : QStringLiteral(" - 鼠标已断开"));
}

QString stateTip(const ResidentState& state) {
    if (!state.connected) {
        return disconnectedTip(state.language);
    }
    // The arg calls act on the suffix in parentheses, before it joins the title. Profile 2, DPI
    // 1600 and stage 3 give " — Profile 2, DPI 1600 (stage 3)" in English.
    return languageTitle(state.language) + (state.language.isEnglish()
                                                ? QStringLiteral(" — Profile %1, DPI %2 (stage %3)")
                                                : QStringLiteral(" — 配置 %1，DPI %2（第 %3 档）"))
                                               .arg(state.currentProfile)
                                               .arg(state.dpi)
                                               .arg(state.dpiStage);
}

namespace {

QString menuItemText(MenuText text, UiLanguage uiLanguage) {
    const std::string_view words = menuText(text, uiLanguage);
    // The size is passed along because a string_view need not end in a null byte.
    return QString::fromUtf8(words.data(), qsizetype(words.size()));
}

}  // namespace

QString exitProgramText(UiLanguage uiLanguage) {
    return menuItemText(MenuText::ExitProgram, uiLanguage);
}

QString appProfilesText(UiLanguage uiLanguage) {
    return menuItemText(MenuText::AppProfiles, uiLanguage);
}

}  // namespace mdx::app
