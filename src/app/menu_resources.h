#pragma once

// The program's popup menus as data: the tray menu and the macro list's context menu in each
// language. Each resource is a menu bar with one popup; only that popup's submenu is shown.

#include <span>
#include <string_view>

#include "macro/menu_command.h"

namespace mdx::app {

struct MenuNode {
    std::string_view text;                    // UTF-8, used exactly (trailing blanks size the item)
    MenuCommand command = MenuCommand::None;  // None for a separator and an item opening a submenu
    std::span<const MenuNode> submenu;        // not empty: the item opens this submenu
};

constexpr int kMacroMenuEnglish = 154;
constexpr int kTrayMenuEnglish = 157;
constexpr int kMacroMenuChinese = 161;
constexpr int kTrayMenuChinese = 162;

// The top level of menu resource id; empty for an unknown id.
std::span<const MenuNode> menuResource(int id);

}  // namespace mdx::app
