#pragma once

// The program's popup menus as one description for every language: which items each menu
// holds, in which order, which submenu an item opens and which command it runs. The words
// come from the language's table (app/menu_texts.h).

#include <cstdint>
#include <span>

#include "macro/menu_command.h"

namespace mdx::app {

// Every word a menu shows; None is a separator's.
enum class MenuText : std::uint8_t {
    None,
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
    Profile1,
    Profile2,
    Profile3,
    Profile4,
    Profile5,
    AppProfiles,
};
inline constexpr std::size_t kMenuTextCount = static_cast<std::size_t>(MenuText::AppProfiles) + 1;

struct MenuNode {
    MenuText text;
    MenuCommand command = MenuCommand::None;  // None for a separator or an item opening a submenu
    std::span<const MenuNode> submenu;        // not empty: the item opens this submenu
    // One of the items of its menu of which one is checked (the current profile).
    bool choice = false;

    constexpr bool isSeparator() const { return text == MenuText::None; }
};

enum class PopupMenu : std::uint8_t {
    Tray,       // the tray icon's menu
    EventList,  // the macro event list's context menu
};

// The items of a popup menu, top level first.
std::span<const MenuNode> menuTree(PopupMenu menu);

}  // namespace mdx::app
