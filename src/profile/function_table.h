#pragma once

// The button function codes: what each code sends to the mouse, what the program does when the
// mouse reports a press of a button with that code, where the popup menus offer it and what the
// main page writes on the button, and its names in both interface languages. The device's
// command tables and the painter's captions are derived from this one table.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "profile/mouse_profile.h"

namespace mdx {

// What the program does when the mouse reports a press of a button with this code.
enum class ProgramAction : std::uint8_t {
    None,
    DpiFollowUp,          // dpiLevel = byte 2 of the input report, then saveDpiLevel
    PollingRateFollowUp,  // pollingRate advances 0 -> 1 -> 2 -> 3 -> 0, then savePollingRate
    ConsumerKey,          // send consumerUsage through the mouse
    ConstantMacro,        // play constant macro macroSlot
    UserMacro,            // play user macro macroSlot
    StartCalculator,
    StartTerminal,
};

// What the main page writes on a button that has this code.
enum class Caption : std::uint8_t {
    FunctionName,   // the skin's display name of the code
    UserMacroName,  // the name of user macro macroSlot
};

// Where the popup menus offer a code.
enum class Offer : std::uint8_t {
    Never,         // stored only by an edited file (or 0 for a missing key)
    MainMenu,      // main menu item menuItem
    OpensSubMenu,  // main menu item menuItem opens a sub-menu; the code itself is never stored
    SubMenu,       // entry menuEntry of the sub-menu of main menu item menuItem
};

struct FunctionInfo {
    ButtonFunction code = 0;
    std::uint8_t mouseByte = 0;  // sent for the button in the button report; 0: the program acts
    ProgramAction action = ProgramAction::None;
    std::uint16_t consumerUsage = 0;  // HID consumer-page usage of a ConsumerKey
    std::uint8_t macroSlot = 0;       // slot of a ConstantMacro or UserMacro
    Offer offer = Offer::Never;
    std::uint8_t menuItem = 0;   // main menu item 1-10
    std::uint8_t menuEntry = 0;  // sub-menu entry, from 1
    Caption caption = Caption::FunctionName;
    // What the function menus and the command line call the code; code 0 has no name.
    std::string_view english{};
    std::string_view chinese{};
};

constexpr int kFunctionCodeCount = 55;
constexpr ButtonFunction kPrimaryClick = 1;

namespace function_table_detail {

constexpr FunctionInfo plain(ButtonFunction code, std::uint8_t mouseByte, Offer offer,
                             std::uint8_t item, std::uint8_t entry = 0) {
    return {
        .code = code, .mouseByte = mouseByte, .offer = offer, .menuItem = item, .menuEntry = entry};
}
constexpr FunctionInfo followUp(ButtonFunction code, std::uint8_t mouseByte, ProgramAction action,
                                Offer offer, std::uint8_t item, std::uint8_t entry = 0) {
    return {.code = code,
            .mouseByte = mouseByte,
            .action = action,
            .offer = offer,
            .menuItem = item,
            .menuEntry = entry};
}
constexpr FunctionInfo consumer(ButtonFunction code, std::uint16_t usage) {
    return {.code = code,
            .action = ProgramAction::ConsumerKey,
            .consumerUsage = usage,
            .offer = Offer::SubMenu,
            .menuItem = 8,
            .menuEntry = static_cast<std::uint8_t>(code - 20)};
}
constexpr FunctionInfo constantMacro(ButtonFunction code) {
    return {.code = code,
            .action = ProgramAction::ConstantMacro,
            .macroSlot = static_cast<std::uint8_t>(code - 31),
            .offer = Offer::SubMenu,
            .menuItem = 10,
            .menuEntry = static_cast<std::uint8_t>(code - 30)};
}
constexpr FunctionInfo userMacro(ButtonFunction code) {
    return {.code = code,
            .action = ProgramAction::UserMacro,
            .macroSlot = static_cast<std::uint8_t>(code - 41),
            .offer = Offer::SubMenu,
            .menuItem = 9,
            .menuEntry = static_cast<std::uint8_t>(code - 40),
            .caption = Caption::UserMacroName};
}
constexpr FunctionInfo program(ButtonFunction code, ProgramAction action) {
    return {.code = code, .action = action, .offer = Offer::Never};
}
constexpr FunctionInfo named(FunctionInfo info, std::string_view english,
                             std::string_view chinese) {
    info.english = english;
    info.chinese = chinese;
    return info;
}

using enum Offer;
using enum ProgramAction;

}  // namespace function_table_detail

// Indexed by the code.
constexpr std::array<FunctionInfo, kFunctionCodeCount> kFunctionTable = [] {
    using namespace function_table_detail;
    return std::array<FunctionInfo, kFunctionCodeCount>{{
        named(plain(0, 0, Never, 0), "", ""),
        named(plain(1, 1, MainMenu, 1), "Left Click", "左键"),
        named(plain(2, 2, MainMenu, 2), "Right Click", "右键"),
        named(plain(3, 3, MainMenu, 3), "Middle Click", "中键"),
        named(plain(4, 4, MainMenu, 4), "Back", "后退"),
        named(plain(5, 5, MainMenu, 5), "Forward", "前进"),
        named(followUp(6, 6, DpiFollowUp, MainMenu, 6), "DPI Cycle", "DPI 循环"),
        named(plain(7, 0, OpensSubMenu, 7), "Mouse Functions", "鼠标功能"),
        named(plain(8, 0, OpensSubMenu, 8), "Multimedia", "多媒体"),
        named(plain(9, 0, OpensSubMenu, 9), "User Macros", "用户宏"),
        named(plain(10, 0, OpensSubMenu, 10), "Preset Macros", "预设宏"),
        named(plain(11, 7, SubMenu, 7, 1), "Fire Key", "连发键"),
        named(plain(12, 8, SubMenu, 7, 2), "Double Click", "双击"),
        named(plain(13, 9, SubMenu, 7, 3), "Lighting Switch", "灯光切换"),
        named(followUp(14, 10, PollingRateFollowUp, SubMenu, 7, 4), "Report Rate", "回报率切换"),
        named(followUp(15, 11, DpiFollowUp, SubMenu, 7, 5), "DPI Down", "DPI 减"),
        named(followUp(16, 12, DpiFollowUp, SubMenu, 7, 6), "DPI Up", "DPI 加"),
        named(plain(17, 13, Never, 0), "Button Off", "按键关闭"),
        named(plain(18, 0, Never, 0), "Not Used", "未使用"),
        named(plain(19, 0, Never, 0), "Not Used", "未使用"),
        named(plain(20, 0, Never, 0), "Not Used", "未使用"),
        named(consumer(21, 0x223), "Web Home", "网页主页"),  // AC Home
        // AL Consumer Control Configuration
        named(consumer(22, 0x183), "Media Player", "媒体播放器"),
        named(consumer(23, 0x18A), "E-mail", "电子邮件"),       // AL Email Reader
        named(consumer(24, 0xE9), "Volume Up", "音量加"),       // Volume Increment
        named(consumer(25, 0xEA), "Volume Down", "音量减"),     // Volume Decrement
        named(consumer(26, 0xB6), "Previous Track", "上一曲"),  // Scan Previous Track
        named(consumer(27, 0xB5), "Next Track", "下一曲"),      // Scan Next Track
        named(consumer(28, 0xE2), "Mute", "静音"),              // Mute
        named(consumer(29, 0xCD), "Play/Pause", "播放/暂停"),   // Play/Pause
        named(consumer(30, 0x192), "Calculator", "计算器"),     // AL Calculator
        named(constantMacro(31), "Preset Macro 1", "预设宏 1"),
        named(constantMacro(32), "Preset Macro 2", "预设宏 2"),
        named(constantMacro(33), "Preset Macro 3", "预设宏 3"),
        named(constantMacro(34), "Preset Macro 4", "预设宏 4"),
        named(constantMacro(35), "Preset Macro 5", "预设宏 5"),
        named(constantMacro(36), "Preset Macro 6", "预设宏 6"),
        named(constantMacro(37), "Preset Macro 7", "预设宏 7"),
        named(constantMacro(38), "Preset Macro 8", "预设宏 8"),
        named(program(39, StartCalculator), "Open Calculator", "打开计算器"),
        named(program(40, StartTerminal), "Open Terminal", "打开终端"),
        named(userMacro(41), "User Macro 1", "用户宏 1"),
        named(userMacro(42), "User Macro 2", "用户宏 2"),
        named(userMacro(43), "User Macro 3", "用户宏 3"),
        named(userMacro(44), "User Macro 4", "用户宏 4"),
        named(userMacro(45), "User Macro 5", "用户宏 5"),
        named(userMacro(46), "User Macro 6", "用户宏 6"),
        named(userMacro(47), "User Macro 7", "用户宏 7"),
        named(userMacro(48), "User Macro 8", "用户宏 8"),
        named(userMacro(49), "User Macro 9", "用户宏 9"),
        named(userMacro(50), "User Macro 10", "用户宏 10"),
        named(userMacro(51), "User Macro 11", "用户宏 11"),
        named(userMacro(52), "User Macro 12", "用户宏 12"),
        named(plain(53, 0, Never, 0), "Not Used", "未使用"),
        named(plain(54, 0, Never, 0), "Not Used", "未使用"),
    }};
}();

static_assert(
    [] {
        for (int code = 0; code < kFunctionCodeCount; ++code) {
            if (kFunctionTable[code].code != code) {
                return false;
            }
        }
        return true;
    }(),
    "the function table is indexed by the code");

// The entry of a code; codes outside 0-54 (only an edited file holds them) behave as code 0.
constexpr const FunctionInfo& functionInfo(ButtonFunction code) {
    return code >= 0 && code < kFunctionCodeCount ? kFunctionTable[code] : kFunctionTable[0];
}

// A code a button can hold: 0-54 but the menu groups, which only open a sub-menu.
constexpr bool isAssignable(ButtonFunction code) {
    return code >= 0 && code < kFunctionCodeCount &&
           kFunctionTable[code].offer != Offer::OpensSubMenu;
}

constexpr std::uint8_t mouseByte(ButtonFunction code) {
    return functionInfo(code).mouseByte;
}

// The consumer usage a multimedia code sends; 0 for every other code.
constexpr std::uint16_t consumerUsage(ButtonFunction code) {
    const FunctionInfo& info = functionInfo(code);
    return info.action == ProgramAction::ConsumerKey ? info.consumerUsage : 0;
}

// Whether the mouse changes its DPI stage or its report rate by itself for this code, so that
// the program has to follow the change when the mouse reports it.
constexpr bool followsDpi(ButtonFunction code) {
    return functionInfo(code).action == ProgramAction::DpiFollowUp;
}
constexpr bool followsPollingRate(ButtonFunction code) {
    return functionInfo(code).action == ProgramAction::PollingRateFollowUp;
}

namespace function_table_detail {

// A follow-up needs the mouse to act; an action of the program needs the mouse to report the
// button (byte 0); only a consumer key has a usage.
constexpr bool consistent(const FunctionInfo& f) {
    const bool follows =
        f.action == ProgramAction::DpiFollowUp || f.action == ProgramAction::PollingRateFollowUp;
    const bool programActs = f.action != ProgramAction::None && !follows;
    const bool hasUsage = f.consumerUsage != 0;
    return (!follows || f.mouseByte != 0) && (!programActs || f.mouseByte == 0) &&
           (hasUsage == (f.action == ProgramAction::ConsumerKey));
}

}  // namespace function_table_detail

static_assert(std::ranges::all_of(kFunctionTable, function_table_detail::consistent),
              "mouse bytes, program actions and consumer usages contradict each other");

// The buttons of factory profile 1.
constexpr std::array<ButtonFunction, kButtonCount> defaultButtonFunctions{1, 2,  3,  5,
                                                                          4, 16, 15, 13};

// True when no button other than `button` has the primary click: the menus warn before they
// let the user change that button.
bool isLastPrimaryClick(const std::array<ButtonFunction, kButtonCount>& buttons, int button);

// After a menu stored a code into `button`: when no button has the primary click any more, the
// next button gets it, or `button` itself when it is the last one (overriding the choice).
void keepPrimaryClick(std::array<ButtonFunction, kButtonCount>& buttons, int button);

}  // namespace mdx
