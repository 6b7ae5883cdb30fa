#pragma once

// The button function codes: what each code sends to the mouse, what the program does when the
// mouse reports a press of a button with that code, where the popup menus offer it and what the
// main page writes on the button. The device's command tables and the painter's captions are
// derived from this one table.

#include <algorithm>
#include <array>
#include <cstdint>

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

using enum Offer;
using enum ProgramAction;

}  // namespace function_table_detail

// Indexed by the code.
constexpr std::array<FunctionInfo, kFunctionCodeCount> kFunctionTable = [] {
    using namespace function_table_detail;
    return std::array<FunctionInfo, kFunctionCodeCount>{{
        plain(0, 0, Never, 0),
        plain(1, 1, MainMenu, 1),
        plain(2, 2, MainMenu, 2),
        plain(3, 3, MainMenu, 3),
        plain(4, 4, MainMenu, 4),
        plain(5, 5, MainMenu, 5),
        followUp(6, 6, DpiFollowUp, MainMenu, 6),
        plain(7, 0, OpensSubMenu, 7),
        plain(8, 0, OpensSubMenu, 8),
        plain(9, 0, OpensSubMenu, 9),
        plain(10, 0, OpensSubMenu, 10),
        plain(11, 7, SubMenu, 7, 1),
        plain(12, 8, SubMenu, 7, 2),
        plain(13, 9, SubMenu, 7, 3),
        followUp(14, 10, PollingRateFollowUp, SubMenu, 7, 4),
        followUp(15, 11, DpiFollowUp, SubMenu, 7, 5),
        followUp(16, 12, DpiFollowUp, SubMenu, 7, 6),
        plain(17, 13, Never, 0),
        plain(18, 0, Never, 0),
        plain(19, 0, Never, 0),
        plain(20, 0, Never, 0),
        consumer(21, 0x223),  // AC Home
        consumer(22, 0x183),  // AL Consumer Control Configuration
        consumer(23, 0x18A),  // AL Email Reader
        consumer(24, 0xE9),   // Volume Increment
        consumer(25, 0xEA),   // Volume Decrement
        consumer(26, 0xB6),   // Scan Previous Track
        consumer(27, 0xB5),   // Scan Next Track
        consumer(28, 0xE2),   // Mute
        consumer(29, 0xCD),   // Play/Pause
        consumer(30, 0x192),  // AL Calculator
        constantMacro(31),
        constantMacro(32),
        constantMacro(33),
        constantMacro(34),
        constantMacro(35),
        constantMacro(36),
        constantMacro(37),
        constantMacro(38),
        program(39, StartCalculator),
        program(40, StartTerminal),
        userMacro(41),
        userMacro(42),
        userMacro(43),
        userMacro(44),
        userMacro(45),
        userMacro(46),
        userMacro(47),
        userMacro(48),
        userMacro(49),
        userMacro(50),
        userMacro(51),
        userMacro(52),
        plain(53, 0, Never, 0),
        plain(54, 0, Never, 0),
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
