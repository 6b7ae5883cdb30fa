/*
 * Translates key codes to HID usages through one hand-written table. At compile time the table is
 * checked and turned into an array indexed by evdev code, so a lookup at run time is a bounds
 * check and one read. X11 keycodes take the same path after their offset is removed. Usage 0 means
 * "not taken" throughout, which is why no entry may carry it.
 */
#include "input/physical_keys.h"

#include <linux/input-event-codes.h>

namespace mdx {

namespace {

// Usage 0x32 is the grave-accent key here, not the standard 0x35: the macro files pair it with
// that key's virtual key, and 0x35 has none. Keypad Enter records as Enter: the files have no
// virtual key of its own for it.
constexpr std::array kPhysicalKeys{
    PhysicalKey{KEY_A, 0x04},          PhysicalKey{KEY_B, 0x05},
    PhysicalKey{KEY_C, 0x06},          PhysicalKey{KEY_D, 0x07},
    PhysicalKey{KEY_E, 0x08},          PhysicalKey{KEY_F, 0x09},
    PhysicalKey{KEY_G, 0x0A},          PhysicalKey{KEY_H, 0x0B},
    PhysicalKey{KEY_I, 0x0C},          PhysicalKey{KEY_J, 0x0D},
    PhysicalKey{KEY_K, 0x0E},          PhysicalKey{KEY_L, 0x0F},
    PhysicalKey{KEY_M, 0x10},          PhysicalKey{KEY_N, 0x11},
    PhysicalKey{KEY_O, 0x12},          PhysicalKey{KEY_P, 0x13},
    PhysicalKey{KEY_Q, 0x14},          PhysicalKey{KEY_R, 0x15},
    PhysicalKey{KEY_S, 0x16},          PhysicalKey{KEY_T, 0x17},
    PhysicalKey{KEY_U, 0x18},          PhysicalKey{KEY_V, 0x19},
    PhysicalKey{KEY_W, 0x1A},          PhysicalKey{KEY_X, 0x1B},
    PhysicalKey{KEY_Y, 0x1C},          PhysicalKey{KEY_Z, 0x1D},
    PhysicalKey{KEY_1, 0x1E},          PhysicalKey{KEY_2, 0x1F},
    PhysicalKey{KEY_3, 0x20},          PhysicalKey{KEY_4, 0x21},
    PhysicalKey{KEY_5, 0x22},          PhysicalKey{KEY_6, 0x23},
    PhysicalKey{KEY_7, 0x24},          PhysicalKey{KEY_8, 0x25},
    PhysicalKey{KEY_9, 0x26},          PhysicalKey{KEY_0, 0x27},
    PhysicalKey{KEY_ENTER, 0x28},      PhysicalKey{KEY_ESC, 0x29},
    PhysicalKey{KEY_BACKSPACE, 0x2A},  PhysicalKey{KEY_TAB, 0x2B},
    PhysicalKey{KEY_SPACE, 0x2C},      PhysicalKey{KEY_MINUS, 0x2D},
    PhysicalKey{KEY_EQUAL, 0x2E},      PhysicalKey{KEY_LEFTBRACE, 0x2F},
    PhysicalKey{KEY_RIGHTBRACE, 0x30}, PhysicalKey{KEY_BACKSLASH, 0x31},
    PhysicalKey{KEY_GRAVE, 0x32},      PhysicalKey{KEY_SEMICOLON, 0x33},
    PhysicalKey{KEY_APOSTROPHE, 0x34}, PhysicalKey{KEY_COMMA, 0x36},
    PhysicalKey{KEY_DOT, 0x37},        PhysicalKey{KEY_SLASH, 0x38},
    PhysicalKey{KEY_CAPSLOCK, 0x39},   PhysicalKey{KEY_F1, 0x3A},
    PhysicalKey{KEY_F2, 0x3B},         PhysicalKey{KEY_F3, 0x3C},
    PhysicalKey{KEY_F4, 0x3D},         PhysicalKey{KEY_F5, 0x3E},
    PhysicalKey{KEY_F6, 0x3F},         PhysicalKey{KEY_F7, 0x40},
    PhysicalKey{KEY_F8, 0x41},         PhysicalKey{KEY_F9, 0x42},
    PhysicalKey{KEY_F10, 0x43},        PhysicalKey{KEY_F11, 0x44},
    PhysicalKey{KEY_F12, 0x45},        PhysicalKey{KEY_SYSRQ, 0x46},
    PhysicalKey{KEY_SCROLLLOCK, 0x47}, PhysicalKey{KEY_PAUSE, 0x48},
    PhysicalKey{KEY_INSERT, 0x49},     PhysicalKey{KEY_HOME, 0x4A},
    PhysicalKey{KEY_PAGEUP, 0x4B},     PhysicalKey{KEY_DELETE, 0x4C},
    PhysicalKey{KEY_END, 0x4D},        PhysicalKey{KEY_PAGEDOWN, 0x4E},
    PhysicalKey{KEY_RIGHT, 0x4F},      PhysicalKey{KEY_LEFT, 0x50},
    PhysicalKey{KEY_DOWN, 0x51},       PhysicalKey{KEY_UP, 0x52},
    PhysicalKey{KEY_NUMLOCK, 0x53},    PhysicalKey{KEY_KPSLASH, 0x54},
    PhysicalKey{KEY_KPASTERISK, 0x55}, PhysicalKey{KEY_KPMINUS, 0x56},
    PhysicalKey{KEY_KPPLUS, 0x57},     PhysicalKey{KEY_KPENTER, 0x28},
    PhysicalKey{KEY_KP1, 0x59},        PhysicalKey{KEY_KP2, 0x5A},
    PhysicalKey{KEY_KP3, 0x5B},        PhysicalKey{KEY_KP4, 0x5C},
    PhysicalKey{KEY_KP5, 0x5D},        PhysicalKey{KEY_KP6, 0x5E},
    PhysicalKey{KEY_KP7, 0x5F},        PhysicalKey{KEY_KP8, 0x60},
    PhysicalKey{KEY_KP9, 0x61},        PhysicalKey{KEY_KP0, 0x62},
    PhysicalKey{KEY_KPDOT, 0x63},      PhysicalKey{KEY_COMPOSE, 0x65},
    PhysicalKey{KEY_F13, 0x68},        PhysicalKey{KEY_F14, 0x69},
    PhysicalKey{KEY_F15, 0x6A},        PhysicalKey{KEY_F16, 0x6B},
    PhysicalKey{KEY_F17, 0x6C},        PhysicalKey{KEY_F18, 0x6D},
    PhysicalKey{KEY_F19, 0x6E},        PhysicalKey{KEY_F20, 0x6F},
    PhysicalKey{KEY_F21, 0x70},        PhysicalKey{KEY_F22, 0x71},
    PhysicalKey{KEY_F23, 0x72},        PhysicalKey{KEY_F24, 0x73},
    PhysicalKey{KEY_HELP, 0x75},       PhysicalKey{KEY_LEFTCTRL, 0xE0},
    PhysicalKey{KEY_LEFTSHIFT, 0xE1},  PhysicalKey{KEY_LEFTALT, 0xE2},
    PhysicalKey{KEY_LEFTMETA, 0xE3},   PhysicalKey{KEY_RIGHTCTRL, 0xE4},
    PhysicalKey{KEY_RIGHTSHIFT, 0xE5}, PhysicalKey{KEY_RIGHTALT, 0xE6},
    PhysicalKey{KEY_RIGHTMETA, 0xE7},
};

// X11 keycodes reach 255, so every key the recorder can see has an evdev code below 248.
constexpr unsigned kEvdevCodeCount = 256 - kX11KeycodeOffset;

using UsageByCode = std::array<std::uint8_t, kEvdevCodeCount>;

// Codes without an entry keep the 0 from the initialisation, which the lookups return as "not
// taken". The code is used as an index unchecked here; the static_assert below vouches for its
// range.
constexpr UsageByCode buildUsageByCode() {
    UsageByCode usages{};
    for (const PhysicalKey& key : kPhysicalKeys) {
        usages[key.evdevCode] = key.usage;
    }
    return usages;
}

// Guards edits of the table. Only codes must be unique, since a second entry for one would
// silently overwrite the first in buildUsageByCode(). Usages may repeat, as 0x28 does for Enter
// and keypad Enter.
constexpr bool evdevCodesAreUniqueAndReachable() {
    std::array<int, kEvdevCodeCount> seen{};
    for (const PhysicalKey& key : kPhysicalKeys) {
        // The range test has to come first: it stops the evaluation before seen is indexed with a
        // code beyond its end.
        if (key.evdevCode >= kEvdevCodeCount || key.usage == 0 || ++seen[key.evdevCode] > 1) {
            return false;
        }
    }
    return true;
}
static_assert(evdevCodesAreUniqueAndReachable());

constexpr UsageByCode kUsageByCode = buildUsageByCode();

}  // namespace

// The span refers to a constant with static lifetime, so it stays valid for the whole run. It
// keeps the table's order, so a search by usage 0x28 from the front meets KEY_ENTER before
// KEY_KPENTER.
std::span<const PhysicalKey> physicalKeys() {
    return kPhysicalKeys;
}

// Codes from 248 up, which no X11 keycode can reach, give 0 instead of reading past the array.
std::uint8_t usageOfEvdevKey(unsigned evdevCode) {
    return evdevCode < kEvdevCodeCount ? kUsageByCode[evdevCode] : 0;
}

// Keycode 38 becomes evdev code 30, KEY_A, and so usage 0x04. Keycodes below 8 have no evdev code;
// testing for them first keeps the unsigned subtraction from wrapping around to a huge number.
std::uint8_t usageOfX11Keycode(unsigned keycode) {
    return keycode >= kX11KeycodeOffset ? usageOfEvdevKey(keycode - kX11KeycodeOffset) : 0;
}

}  // namespace mdx
