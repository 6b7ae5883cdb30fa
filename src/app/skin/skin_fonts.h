#pragma once

// The two interface fonts. The families are named explicitly, so the text looks the same
// whatever the locale and the other installed fonts.

#include <QFont>

#include "profile/ui_language.h"

namespace mdx::skin {

// Monospace, 14 pixels.
QFont englishFont();
// Song-style CJK font, 12 pixels.
QFont chineseFont();
// The English font when uiLanguage is not 0, the Chinese font when it is 0.
QFont languageFont(UiLanguage uiLanguage);

}  // namespace mdx::skin
