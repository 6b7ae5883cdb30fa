#pragma once

// One macro as the mouse plays it and the macro files store it: a packed 1064-byte record whose
// bytes, in order, are the 1064 fields of a record in a macro file.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mdx {

constexpr int kSlotEventCapacity = 255;
constexpr int kMacroNameUnits = 20;  // 19 UTF-16 units and the terminating zero
constexpr int kMaxMacroNameLength = kMacroNameUnits - 1;

// One step: a HID keyboard usage or a mouse-button code, pressed or released, and the wait
// after it.
struct MacroEvent {
    std::uint8_t code = 0;
    std::uint8_t action = 0;
    std::uint16_t delayMs = 0;

    bool operator==(const MacroEvent&) const = default;
};

struct MacroStep {
    std::uint8_t code;
    std::uint8_t action;
};

// Little-endian in memory, as in the file; the name is UTF-16LE.
static_assert(std::endian::native == std::endian::little);

struct __attribute__((packed)) MacroSlot {
    char16_t name[kMacroNameUnits];
    std::uint8_t repeatEnabled;
    std::uint16_t repeatCount;
    std::uint8_t eventCount;
    MacroStep steps[kSlotEventCapacity];
    std::uint16_t delays[kSlotEventCapacity];
};

static_assert(sizeof(MacroSlot) == 1064);
static_assert(offsetof(MacroSlot, name) == 0);
static_assert(offsetof(MacroSlot, repeatEnabled) == 40);
static_assert(offsetof(MacroSlot, repeatCount) == 41);
static_assert(offsetof(MacroSlot, eventCount) == 43);
static_assert(offsetof(MacroSlot, steps) == 44);
static_assert(offsetof(MacroSlot, delays) == 554);

// Event k of a slot, valid or stale.
MacroEvent eventAt(const MacroSlot& slot, int k);
void setEventAt(MacroSlot& slot, int k, const MacroEvent& event);

// The name up to its terminating zero (all 20 units when a file left none).
std::u16string slotName(const MacroSlot& slot);
// Clears the 40 name bytes and copies name in, cut at a zero unit and to 19 units (a surrogate
// pair is not split).
void setSlotName(MacroSlot& slot, std::u16string_view name);
// The name a slot would keep of name.
std::u16string storableName(std::u16string_view name);

bool sameBytes(const MacroSlot& a, const MacroSlot& b);

// UTF-8 <-> UTF-16 for names. Invalid input becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

}  // namespace mdx
