#pragma once

// The four loaders of the layout tables. Each builds its file path from the skins folder and
// the language at the time of the call, reads every entry even after failures and replaces
// every entry it reads. Nothing is validated: odd rectangles are stored as they are.

#include <filesystem>

#include "macro/notifier.h"
#include "profile/ui_language.h"
#include "skin/layout.h"

namespace mdx::skin {

void loadMainLayout(const std::filesystem::path& skinsDir, UiLanguage uiLanguage,
                    SkinLayouts& layouts, Notifier& notifier);
void loadColourLayout(const std::filesystem::path& skinsDir, UiLanguage uiLanguage,
                      SkinLayouts& layouts, Notifier& notifier);
void loadAdvancedLayout(const std::filesystem::path& skinsDir, UiLanguage uiLanguage,
                        SkinLayouts& layouts, Notifier& notifier);
void loadWarningLayout(const std::filesystem::path& skinsDir, UiLanguage uiLanguage,
                       SkinLayouts& layouts, Notifier& notifier);

// The four in the order of start-up and of a language switch.
void loadAllLayouts(const std::filesystem::path& skinsDir, UiLanguage uiLanguage,
                    SkinLayouts& layouts, Notifier& notifier);

}  // namespace mdx::skin
