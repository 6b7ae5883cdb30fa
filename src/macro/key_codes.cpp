/*
 * Precomputes two 256-entry code tables and a table of names from one list of key rows, at compile
 * time, and answers every conversion by a masked lookup in them. Both code tables start as the
 * identity, so a code that no row covers passes through unchanged, and the rows then overwrite
 * their ranges. The backward table is filled from the same rows as the forward one, so a row
 * edited in the list changes both directions and the name together. The text functions for the
 * event list build on the name lookup.
 */
#include "macro/key_codes.h"

#include <array>
#include <cstddef>

#include "macro/macro_slot.h"

namespace mdx {

namespace {

// How the name of a usage is made: a fixed text, a letter counted from firstSymbol, or the text
// followed by a number counted from firstSymbol.
enum class NameRule : std::uint8_t { Fixed, Letter, Numbered };

// Lies outside 0 to 255, so it can't be mistaken for a real virtual key; the table builders skip
// such rows, while the name table still uses them.
constexpr int kNoVirtualKey = -1;

// One row covers a range of usages whose virtual keys and names count up together.
struct KeyRow {
    // The range includes both ends. In the row 4 to 29 with first virtual key 65 and first symbol
    // 'A', usage 6 is offset 2, which gives virtual key 67 and the name "C".
    std::uint8_t firstUsage;
    std::uint8_t lastUsage;
    int firstVirtualKey;
    NameRule rule;
    std::string_view text;
    // Unused by Fixed rows; otherwise a character code for Letter and a plain number for Numbered.
    int firstSymbol;
};

// Makes a row of a single usage, so its offset is 0 and its name is the text as it stands.
constexpr KeyRow fixed(std::uint8_t usage, int virtualKey, std::string_view name) {
    return {usage, usage, virtualKey, NameRule::Fixed, name, 0};
}

// Usage 53 has no row: the grave-accent key (virtual key 192) is usage 50 on the mouse.
constexpr std::array kKeyRows{
    KeyRow{4, 29, 65, NameRule::Letter, "", 'A'},
    KeyRow{30, 38, 49, NameRule::Numbered, "", 1},
    fixed(39, 48, "0"),
    fixed(40, 13, "RETURN"),
    fixed(41, 27, "ESCAPE"),
    fixed(42, 8, "BACK"),
    fixed(43, 9, "TAB"),
    fixed(44, 32, "SPACE"),
    fixed(45, 189, "-"),
    fixed(46, 187, "+"),
    fixed(47, 219, "[{"),
    fixed(48, 221, "]}"),
    fixed(49, 220, "\\|"),
    fixed(50, 192, "`~"),
    fixed(51, 186, ";:"),
    fixed(52, 222, " ' "),
    fixed(54, 188, ","),
    fixed(55, 190, "."),
    fixed(56, 191, "/?"),
    fixed(57, 20, "CAPITAL"),
    KeyRow{58, 69, 112, NameRule::Numbered, "F", 1},
    fixed(70, 44, "SNAPSHOT"),
    fixed(71, 145, "SCROLL"),
    fixed(72, 19, "PAUSE"),
    fixed(73, 45, "INSERT"),
    fixed(74, 36, "HOME"),
    fixed(75, 33, "PRIOR"),
    fixed(76, 46, "DELETE"),
    fixed(77, 35, "END"),
    fixed(78, 34, "NEXT"),
    fixed(79, 39, "RIGHT"),
    fixed(80, 37, "LEFT"),
    fixed(81, 40, "DOWN"),
    fixed(82, 38, "UP"),
    fixed(83, 144, "NUMLOCK"),
    fixed(84, 111, "DIVIDE"),
    fixed(85, 106, "MULTIPLY"),
    fixed(86, 109, "SUBTRACT"),
    fixed(87, 107, "ADD"),
    KeyRow{89, 97, 97, NameRule::Numbered, "NUMPAD", 1},
    fixed(98, 96, "NUMPAD0"),
    fixed(99, 110, "DECIMAL"),
    fixed(101, 93, "APPS"),
    KeyRow{104, 115, 124, NameRule::Numbered, "F", 13},
    fixed(116, 43, "EXECUTE"),
    fixed(117, 47, "HELP"),
    fixed(118, kNoVirtualKey, "MENU"),
    fixed(119, 41, "SELECT"),
    fixed(156, 12, "CLEAR"),
    fixed(159, 108, "SEPARATOR"),
    fixed(224, 162, "LCONTROL"),
    fixed(225, 160, "LSHIFT"),
    fixed(226, 164, "LMENU"),
    fixed(227, 91, "LWIN"),
    fixed(228, 163, "RCONTROL"),
    fixed(229, 161, "RSHIFT"),
    fixed(230, 165, "RMENU"),
    fixed(231, 92, "RWIN"),
    fixed(kLeftButtonCode, kLeftButtonCode, "L-KEY"),
    fixed(kRightButtonCode, kRightButtonCode, "R-KEY"),
    fixed(kMiddleButtonCode, kMiddleButtonCode, "M-KEY"),
};

using CodeMap = std::array<std::uint8_t, 256>;

constexpr CodeMap identityMap() {
    CodeMap map{};
    for (std::size_t i = 0; i < map.size(); ++i) {
        map[i] = static_cast<std::uint8_t>(i);
    }
    return map;
}

// A usage must stand in one row only: with two, the later row would win here and in the names, and
// the check on virtual keys below would not notice.
constexpr CodeMap buildUsageToVirtualKey() {
    CodeMap map = identityMap();
    for (const KeyRow& row : kKeyRows) {
        if (row.firstVirtualKey == kNoVirtualKey) {
            continue;
        }
        for (int usage = row.firstUsage; usage <= row.lastUsage; ++usage) {
            // Usage 60 in the row 58 to 69, which starts at virtual key 112, gives 112 + 60 - 58 =
            // 114.
            map[usage] = static_cast<std::uint8_t>(row.firstVirtualKey + usage - row.firstUsage);
        }
    }
    return map;
}

// The mirror of the forward builder: here the virtual key is the index and the usage the value. A
// skipped row leaves its usage unreachable from any virtual key.
constexpr CodeMap buildVirtualKeyToUsage() {
    CodeMap map = identityMap();
    for (const KeyRow& row : kKeyRows) {
        if (row.firstVirtualKey == kNoVirtualKey) {
            continue;
        }
        for (int usage = row.firstUsage; usage <= row.lastUsage; ++usage) {
            map[row.firstVirtualKey + usage - row.firstUsage] = static_cast<std::uint8_t>(usage);
        }
    }
    return map;
}

// Every virtual key belongs to at most one row, or the backward conversion would be ambiguous.
constexpr bool virtualKeysAreUnique() {
    std::array<int, 256> rowsOfKey{};
    for (const KeyRow& row : kKeyRows) {
        if (row.firstVirtualKey == kNoVirtualKey) {
            continue;
        }
        for (int usage = row.firstUsage; usage <= row.lastUsage; ++usage) {
            // Counts over whole ranges, so a single key that falls inside another row's range is
            // caught too.
            if (++rowsOfKey[row.firstVirtualKey + usage - row.firstUsage] > 1) {
                return false;
            }
        }
    }
    return true;
}
// Stops the build when a new or changed row takes a virtual key that another row has.
static_assert(virtualKeysAreUnique());

// Names are built once, at compile time, into fixed buffers.
struct NameBuffer {
    // Holds no terminator; only length marks the end. The names are built in constant evaluation,
    // so one longer than 16 characters fails to compile instead of running past the buffer.
    std::array<char, 16> text{};
    std::size_t length = 0;

    constexpr void append(std::string_view part) {
        for (char c : part) {
            text[length++] = c;
        }
    }
    // Writes the leading digits first by recursion: 12 calls itself with 1, which writes '1', then
    // adds '2'. It expects a number that isn't negative.
    constexpr void appendNumber(int number) {
        if (number >= 10) {
            appendNumber(number / 10);
        }
        text[length++] = static_cast<char>('0' + number % 10);
    }
    // Points into this buffer, so the view is good only while the buffer lives; the table handed
    // out below is static.
    constexpr std::string_view view() const { return {text.data(), length}; }
};

using NameTable = std::array<NameBuffer, 256>;

constexpr NameTable buildNames() {
    NameTable names{};
    for (NameBuffer& name : names) {
        name.append("NON-AVAILABLE");
    }
    for (const KeyRow& row : kKeyRows) {
        for (int usage = row.firstUsage; usage <= row.lastUsage; ++usage) {
            NameBuffer& name = names[usage];
            // Drops the placeholder written above; append adds at the current length and would
            // otherwise join the name to it.
            name = NameBuffer{};
            const int offset = usage - row.firstUsage;
            switch (row.rule) {
                case NameRule::Fixed:
                    name.append(row.text);
                    break;
                case NameRule::Letter:
                    name.text[name.length++] = static_cast<char>(row.firstSymbol + offset);
                    break;
                case NameRule::Numbered:
                    name.append(row.text);
                    name.appendNumber(row.firstSymbol + offset);
                    break;
            }
        }
    }
    return names;
}

constexpr CodeMap kUsageToVirtualKey = buildUsageToVirtualKey();
constexpr CodeMap kVirtualKeyToUsage = buildVirtualKeyToUsage();
constexpr NameTable kNames = buildNames();

}  // namespace

std::uint8_t virtualKeyToUsage(unsigned virtualKey) {
    return kVirtualKeyToUsage[virtualKey & 0xFF];
}

std::uint8_t usageToVirtualKey(unsigned usage) {
    return kUsageToVirtualKey[usage & 0xFF];
}

// Makes the round trip through both tables. Usage 100 has no row and becomes virtual key 100, but
// the numpad row holds that number and reads it back as usage 92, so the answer is false.
bool macroFilesHold(unsigned usage) {
    return usage <= 0xFF && virtualKeyToUsage(usageToVirtualKey(usage)) == usage;
}

std::string_view usageDisplayName(unsigned usage) {
    return kNames[usage & 0xFF].view();
}

// Both action tests fail for other values and leave the prefix empty.
std::string stepText(const MacroEvent& event) {
    std::string text;
    if (event.action == kActionPress) {
        text = "[↓]";
    } else if (event.action == kActionRelease) {
        text = "[↑]";
    }
    text += usageDisplayName(event.code);
    return text;
}

// parseDelayLine cuts an edited line at this "ms", so the suffix has to stay the same in both
// places.
std::string delayText(std::uint16_t delayMs) {
    return "    " + std::to_string(delayMs) + "ms";
}

}  // namespace mdx
