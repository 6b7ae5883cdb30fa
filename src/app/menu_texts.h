#pragma once

// The words of the popup menus in each interface language, and how wide the language's menus
// are at least.

#include <string_view>

#include "app/menu_tree.h"
#include "profile/ui_language.h"

namespace mdx::app {

// UTF-8.
std::string_view menuText(MenuText text, UiLanguage language);

// The least room a menu's item texts get, in font heights: the Chinese words are two or four
// characters, and a menu only as wide as them is hard to hit.
struct MenuMinimumWidth {
    int popup = 0;    // the menu that opens first
    int submenu = 0;  // a menu an item opens
};
MenuMinimumWidth menuMinimumWidth(UiLanguage language);

}  // namespace mdx::app
