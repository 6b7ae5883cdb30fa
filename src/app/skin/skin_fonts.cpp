/*
 * Builds the two interface fonts through one helper, so both get normal weight, no kerning and a
 * size in pixels, and picks one by language.
 */
#include "app/skin/skin_fonts.h"
#include "profile/ui_language.h"

#include <QStringList>

namespace mdx::skin {
namespace {

QFont makeFont(const QStringList& families, int pixelSize, QFont::StyleHint hint) {
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Normal);
    font.setStyleHint(hint);
    font.setKerning(false);
    return font;
}

}  // namespace

QFont englishFont() {
    return makeFont({QStringLiteral("DejaVu Sans Mono")}, 14, QFont::Monospace);
}

QFont chineseFont() {
    // Qt tries the families in this order and turns to the second where the first is not
    // installed.
    return makeFont({QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Micro Hei")}, 12,
                    QFont::Serif);
}

QFont languageFont(UiLanguage uiLanguage) {
    return uiLanguage.isEnglish() ? englishFont() : chineseFont();
}

}  // namespace mdx::skin
