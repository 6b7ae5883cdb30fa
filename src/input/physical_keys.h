#pragma once

// Physical keys as HID keyboard usages (usage page 7). A key is named by where it sits on the
// keyboard, its evdev code, never by the symbol the layout gives it, so AZERTY's A key records
// as the usage of Q, as the mouse would send it.

#include <array>
#include <cstdint>
#include <span>

namespace mdx {

struct PhysicalKey {
    std::uint16_t evdevCode;  // KEY_* of <linux/input-event-codes.h>
    std::uint8_t usage;
};

// X11 keycodes are evdev codes plus 8 on every server that uses the evdev or libinput driver.
constexpr unsigned kX11KeycodeOffset = 8;

// Every key the recorder takes; each has a virtual key in the macro files, so a recorded macro
// survives saving and loading.
std::span<const PhysicalKey> physicalKeys();

// The usage of a key, or 0 for a key the recorder does not take.
std::uint8_t usageOfEvdevKey(unsigned evdevCode);
std::uint8_t usageOfX11Keycode(unsigned keycode);

}  // namespace mdx
