#include "app/ui_language.h"

#include <QFontMetrics>
#include <QStringList>

#include "app/menu_resources.h"

namespace mdx::app {

namespace {

QFont fontOfSize(const QStringList& families, QFont::StyleHint hint, int height, int width) {
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint);
    font.setPixelSize(height);
    font.setWeight(QFont::Normal);
    const int average = QFontMetrics(font).averageCharWidth();
    if (average > 0 && average != width) {
        font.setStretch(qBound(50, width * 100 / average, 200));
    }
    return font;
}

}  // namespace

QString languageTitle(int uiLanguage) {
    return isEnglish(uiLanguage) ? QStringLiteral("MIRODEX R520V GAMING MOUSE")
                                 : QStringLiteral("米罗德R520V竞技游戏鼠标");
}

int trayMenuResource(int uiLanguage) {
    return isEnglish(uiLanguage) ? kTrayMenuEnglish : kTrayMenuChinese;
}

int macroMenuResource(int uiLanguage) {
    return isEnglish(uiLanguage) ? kMacroMenuEnglish : kMacroMenuChinese;
}

QFont languageFont(int uiLanguage) {
    if (isEnglish(uiLanguage)) {
        return fontOfSize({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"),
                           QStringLiteral("Liberation Mono"), QStringLiteral("monospace")},
                          QFont::TypeWriter, 14, 7);
    }
    return fontOfSize({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                       QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Micro Hei")},
                      QFont::Serif, 12, 6);
}

}  // namespace mdx::app
