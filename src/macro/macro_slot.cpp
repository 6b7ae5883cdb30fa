/*
 * Reads and writes the events and name of a packed slot and converts text between UTF-8 and
 * UTF-16. Steps and delays lie in two arrays under one index, and eventAt and setEventAt keep the
 * two halves together. Names enter through storableName, which decides where they are cut, and
 * leave through slotName. The conversions work one code point at a time and replace broken input
 * instead of reporting it.
 */
#include "macro/macro_slot.h"

#include <cstring>

#include "ini/text_encoding.h"

namespace mdx {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // U+1F600 becomes 0xF600 here; its upper bits 0x3D give 0xD83D and its lower ten bits
        // 0x200 give 0xDE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// One code point of UTF-8 from text at i; advances i. Overlong forms, surrogates and values
// past U+10FFFF are invalid.
char32_t decodeUtf8(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) {
        return lead;
    }
    int trailing = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    // The lead byte's high bits give the length, and minimum is the smallest value that needs it.
    // C0 80, an overlong zero, decodes to 0 and is rejected below for being under 0x80.
    if ((lead & 0xE0) == 0xC0) {
        trailing = 1, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        trailing = 2, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        trailing = 3, c = lead & 0x07, minimum = 0x10000;
    } else {
        return kReplacement;
    }
    for (int k = 0; k < trailing; ++k) {
        // The byte that breaks the sequence is not consumed, so C3 41 gives U+FFFD and then the
        // letter A.
        if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            return kReplacement;
        }
        c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || isHighSurrogate(c) || isLowSurrogate(c)) {
        return kReplacement;
    }
    return c;
}

}  // namespace

// k is not checked here or in setEventAt; it must be 0 to 254.
MacroEvent eventAt(const MacroSlot& slot, int k) {
    return {slot.steps[k].code, slot.steps[k].action, slot.delays[k]};
}

void setEventAt(MacroSlot& slot, int k, const MacroEvent& event) {
    slot.steps[k].code = event.code;
    slot.steps[k].action = event.action;
    slot.delays[k] = event.delayMs;
}

std::u16string slotName(const MacroSlot& slot) {
    std::u16string name;
    // The bound is tested before the unit, so a name filling all 20 units does not run on into the
    // repeat fields.
    for (int i = 0; i < kMacroNameUnits && slot.name[i] != 0; ++i) {
        name += slot.name[i];
    }
    return name;
}

std::u16string storableName(std::u16string_view name) {
    // Without a zero unit find returns npos, and substr then keeps the whole name.
    name = name.substr(0, name.find(u'\0'));
    if (name.size() > kMaxMacroNameLength) {
        std::size_t length = kMaxMacroNameLength;
        // When the 19th and 20th units form a pair, the cut moves back to 18 units rather than
        // leave half a character.
        if (isHighSurrogate(name[length - 1]) && isLowSurrogate(name[length])) {
            --length;
        }
        name = name.substr(0, length);
    }
    return std::u16string(name);
}

void setSlotName(MacroSlot& slot, std::u16string_view name) {
    const std::u16string stored = storableName(name);
    // Writes all 20 units, so no tail of a longer old name remains for sameBytes to see as a
    // difference.
    for (int i = 0; i < kMacroNameUnits; ++i) {
        slot.name[i] = i < static_cast<int>(stored.size()) ? stored[i] : u'\0';
    }
}

bool sameBytes(const MacroSlot& a, const MacroSlot& b) {
    // The slot is packed and has no padding to upset the comparison, but stale events past
    // eventCount do count.
    return std::memcmp(&a, &b, sizeof(MacroSlot)) == 0;
}

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // UTF-16 never needs more units than the UTF-8 has bytes, so the string does not grow again.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        appendUtf16(out, decodeUtf8(text, i));
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            // For 0xD83D 0xDE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

}  // namespace mdx
