#pragma once

// The program's popup menus as one description for every language: which items each menu
// holds, in which order, which submenu an item opens and which command it runs. The words
// come from the language's table (app/menu_texts.h).

#include <cstdint>
#include <span>

#include "macro/menu_command.h"

namespace mdx::app {

// Every word a menu shows.
enum class MenuText : std::uint8_t {
    ShowWindow,
    ExitProgram,
    AddForward,
    AddBackward,
    LeftButton,
    RightButton,
    MiddleButton,
    Down,
    Up,
    ModifyDelay,
    Delete,
};
inline constexpr std::size_t kMenuTextCount = static_cast<std::size_t>(MenuText::Delete) + 1;

struct MenuNode {
    MenuText text;
    MenuCommand command = MenuCommand::None;  // None for an item opening a submenu
    std::span<const MenuNode> submenu;        // not empty: the item opens this submenu
};

enum class PopupMenu : std::uint8_t {
    Tray,       // the tray icon's menu
    EventList,  // the macro event list's context menu
};

// The items of a popup menu, top level first.
std::span<const MenuNode> menuTree(PopupMenu menu);

}  // namespace mdx::app
