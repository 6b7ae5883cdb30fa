#pragma once

// The commands of the program's popup menus, one per action whatever the language: the tray
// menu and the macro event list's context menu share this enum with the code that runs them.

#include <cstdint>

namespace mdx {

enum class MenuCommand : std::uint8_t {
    None,  // a separator or an item that opens a submenu

    // Tray menu.
    ShowWindow,
    ExitProgram,

    // Macro event list: insert a mouse button step before or after the selected event, edit
    // the delay after it, delete it.
    BeforeLeftDown,
    BeforeLeftUp,
    BeforeRightDown,
    BeforeRightUp,
    BeforeMiddleDown,
    BeforeMiddleUp,
    AfterLeftDown,
    AfterLeftUp,
    AfterRightDown,
    AfterRightUp,
    AfterMiddleDown,
    AfterMiddleUp,
    ModifyDelay,
    DeleteEvent,
};

}  // namespace mdx
