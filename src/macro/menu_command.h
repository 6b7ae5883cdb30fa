#pragma once

// The commands of the program's popup menus: the tray menu and the macro event list's context
// menu, each in English and Chinese. The numbers are the menus' own item identifiers, which
// the menu data, the tray and the macro editor share through this one enum.

namespace mdx {

enum class MenuCommand : int {
    None = 0,  // a separator or an item that opens a submenu

    // Tray menu.
    ExitDriverEnglish = 32800,
    ShowWindowEnglish = 32801,
    ShowWindowChinese = 32837,
    ExitDriverChinese = 32838,

    // Macro event list, English.
    ModifyDelayEnglish = 32780,
    DeleteEventEnglish = 32781,
    BeforeLeftDownEnglish = 32802,
    BeforeLeftUpEnglish = 32803,
    BeforeRightDownEnglish = 32804,
    BeforeRightUpEnglish = 32805,
    BeforeMiddleDownEnglish = 32806,
    BeforeMiddleUpEnglish = 32807,
    AfterLeftDownEnglish = 32809,
    AfterLeftUpEnglish = 32810,
    AfterRightDownEnglish = 32811,
    AfterRightUpEnglish = 32812,
    AfterMiddleDownEnglish = 32813,
    AfterMiddleUpEnglish = 32814,

    // Macro event list, Chinese.
    BeforeLeftDownChinese = 32817,
    BeforeLeftUpChinese = 32818,
    BeforeRightDownChinese = 32820,
    BeforeRightUpChinese = 32821,
    BeforeMiddleDownChinese = 32823,
    BeforeMiddleUpChinese = 32824,
    AfterLeftDownChinese = 32829,
    AfterLeftUpChinese = 32830,
    AfterRightDownChinese = 32831,
    AfterRightUpChinese = 32832,
    AfterMiddleDownChinese = 32833,
    AfterMiddleUpChinese = 32834,
    ModifyDelayChinese = 32835,
    DeleteEventChinese = 32836,
};

}  // namespace mdx
