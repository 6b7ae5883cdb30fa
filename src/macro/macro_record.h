#pragma once

// The text form of a macro slot in a macro file: 1064 fields of three decimal digits, one per
// slot byte, with the events interleaved (code, action, delay low, delay high) and key codes
// stored as virtual keys.

#include <cstddef>
#include <string>
#include <string_view>

#include "macro/macro_slot.h"

namespace mdx {

constexpr std::size_t kRecordFieldCount = sizeof(MacroSlot);
constexpr std::size_t kRecordLength = 3 * kRecordFieldCount;  // 3192 characters

std::string encodeRecord(const MacroSlot& slot);

// Field f is read from the UTF-16 units 3f..3f+2 as _wtoi reads them, low 8 bits kept; a short
// record gives zeros for the missing fields and units past 3192 are ignored.
MacroSlot decodeRecord(std::u16string_view record);
MacroSlot decodeRecord(std::string_view utf8Record);

}  // namespace mdx
