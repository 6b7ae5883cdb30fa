#pragma once

// The commands of the program's popup menus, one per action whatever the language: the tray
// menu and the macro event list's context menu share this enum with the code that runs them.

#include <cstdint>

namespace mdx {

enum class MenuCommand : std::uint8_t {
    None,  // a separator or an item that opens a submenu

    // Tray menu: the window, the five profiles (a choice selects and applies one), the rules of
    // the profiles that follow the application in front, the exit.
    ShowWindow,
    SelectProfile1,
    SelectProfile2,
    SelectProfile3,
    SelectProfile4,
    SelectProfile5,
    AppProfiles,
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

// The tray item of profile 1-5, and the profile of a tray item (0: none).
constexpr MenuCommand selectProfileCommand(int profile) {
    return static_cast<MenuCommand>(static_cast<int>(MenuCommand::SelectProfile1) + profile - 1);
}
constexpr int profileOfCommand(MenuCommand command) {
    const int offset = static_cast<int>(command) - static_cast<int>(MenuCommand::SelectProfile1);
    return offset >= 0 && offset < 5 ? offset + 1 : 0;
}

}  // namespace mdx
