#pragma once

// The three conversions of a key code: HID keyboard usage (what the mouse sends, what the
// recorder receives and what a macro step holds) <-> Windows virtual key (what the macro files
// store; only their codec converts) -> short display name (what the event list shows). Every
// conversion takes the low 8 bits of its argument.

#include <cstdint>
#include <string>
#include <string_view>

namespace mdx {

struct MacroEvent;

// Mouse-button codes of a macro step; they are the same in every code space.
constexpr std::uint8_t kLeftButtonCode = 240;
constexpr std::uint8_t kRightButtonCode = 241;
constexpr std::uint8_t kMiddleButtonCode = 242;

// Actions of a macro step.
constexpr std::uint8_t kActionPress = 1;
constexpr std::uint8_t kActionRelease = 2;

// A virtual key without a row comes back unchanged.
std::uint8_t virtualKeyToUsage(unsigned virtualKey);
// A usage without a virtual key (118 "MENU" included) comes back unchanged.
std::uint8_t usageToVirtualKey(unsigned usage);
// True when a macro file keeps the usage: its virtual key reads back as the same usage. Usages
// without a row whose number another row's virtual key takes (53 is read back as "5"), and 118
// "MENU", which has no virtual key, come back as other keys.
bool macroFilesHold(unsigned usage);
// "A", "F13", "LSHIFT", ...; "NON-AVAILABLE" for a usage without a row.
std::string_view usageDisplayName(unsigned usage);

// The key line of a step in the event list: "[↓]A", "[↑]L-KEY"; the bare name for an action
// that is neither press nor release.
std::string stepText(const MacroEvent& event);
// The delay line of a step: "    30ms".
std::string delayText(std::uint16_t delayMs);

}  // namespace mdx
