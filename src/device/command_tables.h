#pragma once

// The mouse's constant tables: button indexes, DPI codes, LED parameters, consumer usages and
// the function numbers the mouse carries out itself. Every lookup clamps or rejects a value
// outside its table, because profile files are read without range checks.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "profile/mouse_profile.h"

namespace mdx {

// The mouse's own index of each button, in buttonFunction order. Input reports use it too:
// event code 0xF0 + reportIndex.
inline constexpr std::array<std::uint8_t, kButtonCount> reportIndex{1, 2, 3, 5, 4, 6, 8, 9};

// DPI value index (a dpiSet entry, 0-11) -> the mouse's DPI code (a nibble).
inline constexpr std::array<std::uint8_t, 12> dpiCodeTable{1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 14, 15};

// ledStatus (0-3) -> p in the LED report's byte 3 = 0x10 + p.
inline constexpr std::array<std::uint8_t, 4> ledParameterTable{0, 3, 6, 7};

// Consumer-page usages of the multimedia functions 21-30.
inline constexpr ButtonFunction kFirstConsumerFunction = 21;
inline constexpr std::array<std::uint16_t, 10> ConsumerUsageTable{
    0x0223,  // 21 AC Home
    0x0183,  // 22 AL Consumer Control Configuration
    0x018A,  // 23 AL Email Reader
    0x00E9,  // 24 Volume Increment
    0x00EA,  // 25 Volume Decrement
    0x00B6,  // 26 Scan Previous Track
    0x00B5,  // 27 Scan Next Track
    0x00E2,  // 28 Mute
    0x00CD,  // 29 Play/Pause
    0x0192,  // 30 AL Calculator
};

// What a button function code means to the mouse: the function number sent in the 0x10 report,
// and whether the program follows a DPI or report-rate change the mouse makes on its own.
struct MouseFunction {
    std::uint8_t parameter;
    bool dpiButton;
    bool pollingButton;
};

// Codes 0-17; every other code is sent as 0 (the mouse then reports the button to the program).
inline constexpr std::array<MouseFunction, 18> mouseFunctionTable{{
    {0, false, false},   // 0
    {1, false, false},   // 1
    {2, false, false},   // 2
    {3, false, false},   // 3
    {4, false, false},   // 4
    {5, false, false},   // 5
    {6, true, false},    // 6
    {0, false, false},   // 7
    {0, false, false},   // 8
    {0, false, false},   // 9
    {0, false, false},   // 10
    {7, false, false},   // 11
    {8, false, false},   // 12
    {9, false, false},   // 13
    {10, false, true},   // 14
    {11, true, false},   // 15
    {12, true, false},   // 16
    {13, false, false},  // 17
}};

static_assert(std::ranges::all_of(reportIndex, [](auto i) { return i >= 1 && i <= 0x0F; }),
              "0xF0 + reportIndex must stay a one-byte event code above 0xF0");
static_assert(std::ranges::is_sorted(dpiCodeTable) &&
                  std::ranges::all_of(dpiCodeTable, [](auto c) { return c >= 1 && c <= 15; }),
              "a DPI code fills the high nibble of a byte");
static_assert(std::ranges::all_of(ledParameterTable, [](auto p) { return p <= 0x0F; }),
              "the LED parameter fills the low nibble of 0x10 + p");
static_assert(ConsumerUsageTable.size() == 30 - kFirstConsumerFunction + 1);

// A DPI value index above the table is sent as the highest one.
constexpr std::uint8_t dpiCodeOf(std::uint8_t dpiValueIndex) {
    return dpiCodeTable[std::min<std::size_t>(dpiValueIndex, dpiCodeTable.size() - 1)];
}

// An LED mode above the table is sent as the highest one.
constexpr std::uint8_t ledParameterOf(std::uint8_t ledStatus) {
    return ledParameterTable[std::min<std::size_t>(ledStatus, ledParameterTable.size() - 1)];
}

constexpr MouseFunction mouseFunctionOf(ButtonFunction code) {
    if (code < 0 || static_cast<std::size_t>(code) >= mouseFunctionTable.size()) {
        return {0, false, false};
    }
    return mouseFunctionTable[static_cast<std::size_t>(code)];
}

// The consumer usage of a multimedia function; nothing for any other code.
constexpr std::optional<std::uint16_t> consumerUsageOf(ButtonFunction code) {
    const auto offset = static_cast<std::int64_t>(code) - kFirstConsumerFunction;
    if (offset < 0 || offset >= static_cast<std::int64_t>(ConsumerUsageTable.size())) {
        return std::nullopt;
    }
    return ConsumerUsageTable[static_cast<std::size_t>(offset)];
}

}  // namespace mdx
