#include "input/physical_keys.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <array>
#include <map>
#include <string>

#include "macro/key_codes.h"
#include "macro/macro_record.h"

namespace mdx {
namespace {

// A record field as the macro file writes it: three decimal digits.
std::string field(int value) {
    std::string text = std::to_string(value);
    return std::string(3 - text.size(), '0') + text;
}

TEST(PhysicalKeys, EachKeyHasOneUsageAndEachUsageOneKey) {
    std::map<unsigned, int> keysOfUsage;
    std::array<int, 256> usagesOfCode{};
    for (const PhysicalKey& key : physicalKeys()) {
        ASSERT_LT(key.evdevCode, 256u - kX11KeycodeOffset);  // an X keycode can name it
        EXPECT_EQ(++usagesOfCode[key.evdevCode], 1) << key.evdevCode;
        EXPECT_NE(key.usage, 0);
        ++keysOfUsage[key.usage];
    }
    for (const auto& [usage, keys] : keysOfUsage) {
        // Keypad Enter is recorded as Enter; no other two keys share a usage.
        EXPECT_EQ(keys, usage == 0x28 ? 2 : 1) << usage;
    }
}

TEST(PhysicalKeys, ModifiersKeepTheirSide) {
    struct Case {
        unsigned evdevCode;
        std::uint8_t usage;
    };
    const Case cases[] = {
        {KEY_LEFTCTRL, 0xE0},  {KEY_LEFTSHIFT, 0xE1},  {KEY_LEFTALT, 0xE2},  {KEY_LEFTMETA, 0xE3},
        {KEY_RIGHTCTRL, 0xE4}, {KEY_RIGHTSHIFT, 0xE5}, {KEY_RIGHTALT, 0xE6}, {KEY_RIGHTMETA, 0xE7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(usageOfEvdevKey(c.evdevCode), c.usage) << c.evdevCode;
        EXPECT_EQ(usageOfX11Keycode(c.evdevCode + kX11KeycodeOffset), c.usage) << c.evdevCode;
    }
}

// Keys by position: the key right of Tab is Q's usage whatever letter the layout puts on it.
TEST(PhysicalKeys, KeycodesNameThePositionNotTheSymbol) {
    struct Case {
        unsigned x11Keycode;
        std::uint8_t usage;
    };
    const Case cases[] = {
        {24, 0x14},  // right of Tab: Q on QWERTY, A on AZERTY, ' on Dvorak
        {38, 0x04},  // right of Caps Lock: A on QWERTY, Q on AZERTY
        {52, 0x1D},  // right of the left Shift on ANSI boards: Z on QWERTY, W on AZERTY
        {49, 0x32},  // left of 1: the grave-accent key
        {36, 0x28},  {104, 0x28},  // both Enters
        {107, 0x46}, {127, 0x48},  // Print, Pause
        {135, 0x65},               // the menu key
    };
    for (const Case& c : cases) {
        EXPECT_EQ(usageOfX11Keycode(c.x11Keycode), c.usage) << c.x11Keycode;
    }
}

TEST(PhysicalKeys, KeysWithoutAUsageAreNotTaken) {
    for (unsigned keycode :
         {0u, 7u, 8u + KEY_MUTE, 8u + KEY_102ND, 8u + KEY_POWER, 255u, 256u, 100000u}) {
        EXPECT_EQ(usageOfX11Keycode(keycode), 0) << keycode;
    }
    EXPECT_EQ(usageOfEvdevKey(KEY_MAX), 0);
}

// Every key the capture can deliver is stored as a virtual key and read back as the same usage,
// under its own name: no recorded key turns into another one through a save and a load.
TEST(PhysicalKeys, EveryRecordableKeySurvivesTheFile) {
    for (const PhysicalKey& key : physicalKeys()) {
        MacroSlot slot{};
        slot.eventCount = 1;
        setEventAt(slot, 0, {key.usage, kActionPress, 0});
        const std::string record = encodeRecord(slot);
        EXPECT_EQ(record.substr(3 * 44, 3), field(usageToVirtualKey(key.usage)));
        EXPECT_NE(usageToVirtualKey(key.usage), key.usage) << "no virtual key: " << int(key.usage);
        EXPECT_EQ(decodeRecord(std::string_view(record)).steps[0].code, key.usage)
            << "evdev " << key.evdevCode;
        EXPECT_NE(usageDisplayName(key.usage), "NON-AVAILABLE") << int(key.usage);
    }
}

}  // namespace
}  // namespace mdx
