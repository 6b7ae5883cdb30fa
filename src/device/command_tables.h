#pragma once

// The mouse's constant tables: button indexes, DPI codes and LED parameters, and the view of the
// function table the commands need. Every lookup clamps or rejects a value outside its table,
// because profile files are read without range checks.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "profile/function_table.h"
#include "profile/mouse_profile.h"

namespace mdx {

// The mouse's own index of each button, in buttonFunction order. Input reports use it too:
// event code 0xF0 + reportIndex.
inline constexpr std::array<std::uint8_t, kButtonCount> reportIndex{1, 2, 3, 5, 4, 6, 8, 9};

// DPI value index (a dpiSet entry, 0-11) -> the mouse's DPI code (a nibble).
inline constexpr std::array<std::uint8_t, 12> dpiCodeTable{1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 14, 15};

// ledStatus (0-3) -> p in the LED report's byte 3 = 0x10 + p.
inline constexpr std::array<std::uint8_t, 4> ledParameterTable{0, 3, 6, 7};

// What a button function code means to the mouse: the function number sent in the 0x10 report,
// and whether the program follows a DPI or report-rate change the mouse makes on its own. Both
// come from the function table; a code outside it is sent as 0 (the mouse then reports the
// button to the program).
struct MouseFunction {
    std::uint8_t parameter;
    bool dpiButton;
    bool pollingButton;
};

// The mouse knows function numbers 0-13 only.
inline constexpr std::uint8_t kHighestMouseFunction = 13;
static_assert(std::ranges::all_of(kFunctionTable,
                                  [](const FunctionInfo& f) {
                                      return f.mouseByte <= kHighestMouseFunction;
                                  }),
              "a function code sends a function number the mouse does not know");

static_assert(std::ranges::all_of(reportIndex, [](auto i) { return i >= 1 && i <= 0x0F; }),
              "0xF0 + reportIndex must stay a one-byte event code above 0xF0");
static_assert(std::ranges::is_sorted(dpiCodeTable) &&
                  std::ranges::all_of(dpiCodeTable, [](auto c) { return c >= 1 && c <= 15; }),
              "a DPI code fills the high nibble of a byte");
static_assert(std::ranges::all_of(ledParameterTable, [](auto p) { return p <= 0x0F; }),
              "the LED parameter fills the low nibble of 0x10 + p");

// A DPI value index above the table is sent as the highest one.
constexpr std::uint8_t dpiCodeOf(std::uint8_t dpiValueIndex) {
    return dpiCodeTable[std::min<std::size_t>(dpiValueIndex, dpiCodeTable.size() - 1)];
}

// An LED mode above the table is sent as the highest one.
constexpr std::uint8_t ledParameterOf(std::uint8_t ledStatus) {
    return ledParameterTable[std::min<std::size_t>(ledStatus, ledParameterTable.size() - 1)];
}

constexpr MouseFunction mouseFunctionOf(ButtonFunction code) {
    return {mouseByte(code), followsDpi(code), followsPollingRate(code)};
}

// The consumer usage of a multimedia function; nothing for any other code.
constexpr std::optional<std::uint16_t> consumerUsageOf(ButtonFunction code) {
    const std::uint16_t usage = consumerUsage(code);
    return usage != 0 ? std::optional(usage) : std::nullopt;
}

}  // namespace mdx
