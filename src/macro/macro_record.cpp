/*
 * Converts a slot to and from decimal text through a byte array in record order. Encoding
 * interleaves steps and delays, translates the key codes and prints the digits; decoding runs
 * these stages backwards. The codes are translated while interleaved, because eventField gives
 * their positions only in that order. All 255 events are carried, including those past the event
 * count.
 */
#include "macro/macro_record.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "ini/leading_int.h"
#include "macro/key_codes.h"

namespace mdx {

namespace {

constexpr std::size_t kHeaderFields = 44;

// The record field of event k's code; action and the two delay bytes follow it.
constexpr std::size_t eventField(int k) {
    // Event 2 starts at field 44 + 8 = 52. The last event, 254, starts at 1060, so its high delay
    // byte is field 1063, the last one.
    return kHeaderFields + 4 * static_cast<std::size_t>(k);
}

using SlotBytes = std::array<std::uint8_t, sizeof(MacroSlot)>;

// Slot bytes in record order, with the codes as stored in memory.
SlotBytes recordOrder(const MacroSlot& slot) {
    SlotBytes fields{};
    // The header bytes lie the same way in both orders; only the separate step and delay arrays
    // need rearranging.
    std::memcpy(fields.data(), &slot, kHeaderFields);
    for (int k = 0; k < kSlotEventCapacity; ++k) {
        const std::size_t f = eventField(k);
        fields[f] = slot.steps[k].code;
        fields[f + 1] = slot.steps[k].action;
        // A delay of 300 is 0x012C: 44 goes into the low field and 1 into the high one.
        fields[f + 2] = static_cast<std::uint8_t>(slot.delays[k] & 0xFF);
        fields[f + 3] = static_cast<std::uint8_t>(slot.delays[k] >> 8);
    }
    return fields;
}

MacroSlot fromRecordOrder(const SlotBytes& fields) {
    MacroSlot slot{};
    std::memcpy(&slot, fields.data(), kHeaderFields);
    for (int k = 0; k < kSlotEventCapacity; ++k) {
        const std::size_t f = eventField(k);
        slot.steps[k].code = fields[f];
        slot.steps[k].action = fields[f + 1];
        slot.delays[k] = static_cast<std::uint16_t>(fields[f + 2] | fields[f + 3] << 8);
    }
    return slot;
}

}  // namespace

std::string encodeRecord(const MacroSlot& slot) {
    SlotBytes fields = recordOrder(slot);
    for (int k = 0; k < kSlotEventCapacity; ++k) {
        fields[eventField(k)] = usageToVirtualKey(fields[eventField(k)]);
    }
    std::string record(kRecordLength, '0');
    for (std::size_t f = 0; f < fields.size(); ++f) {
        // The fixed width, 5 written as 005, lets decoding find field f at 3f without separators.
        record[3 * f] = static_cast<char>('0' + fields[f] / 100);
        record[3 * f + 1] = static_cast<char>('0' + fields[f] / 10 % 10);
        record[3 * f + 2] = static_cast<char>('0' + fields[f] % 10);
    }
    return record;
}

MacroSlot decodeRecord(std::u16string_view record) {
    SlotBytes fields{};
    // The second condition stops before substr would throw on a short record; a last field of one
    // or two characters is still parsed.
    for (std::size_t f = 0; f < fields.size() && 3 * f < record.size(); ++f) {
        const int value = parseLeadingInt(record.substr(3 * f, 3));
        fields[f] = static_cast<std::uint8_t>(value & 0xFF);
    }
    for (int k = 0; k < kSlotEventCapacity; ++k) {
        fields[eventField(k)] = virtualKeyToUsage(fields[eventField(k)]);
    }
    return fromRecordOrder(fields);
}

MacroSlot decodeRecord(std::string_view utf8Record) {
    // The converted string is a temporary that lives until the inner call has returned, and the
    // slot is returned by value, so no view outlives it.
    return decodeRecord(std::u16string_view(utf8ToUtf16(utf8Record)));
}

}  // namespace mdx
