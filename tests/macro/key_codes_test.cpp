/*
 * Checks the conversions between keyboard usages and virtual keys, and the texts that show keys
 * and delays, for codes 0 to 255 and a few beyond. expectedTable lists the known keys as rows,
 * expectedMaps spreads them over full arrays with a default for codes without a row, and the tests
 * compare the functions with those arrays. Irregular cases and display texts are spelled out as
 * literals, so a slip in the table cannot hide there.
 */
#include "macro/key_codes.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "macro/macro_slot.h"

namespace mdx {
namespace {

// The key table written out row by row, independently of the rules the code builds it with.
struct ExpectedKey {
    int usage;
    // Empty for a key that has a name but no virtual key, which is the case for usage 118 alone.
    std::optional<int> virtualKey;
    std::string name;
};

std::vector<ExpectedKey> expectedTable() {
    std::vector<ExpectedKey> rows;
    // Letters keep one distance in both codings: usage 4 is virtual key 65 and "A", usage 29 is 90
    // and "Z".
    for (int u = 4; u <= 29; ++u) {
        rows.push_back({u, u + 61, std::string(1, static_cast<char>('A' + u - 4))});
    }
    // Usage 30 is "1" at 49 and usage 38 is "9" at 57. Zero follows 9 among the usages but
    // precedes 1 among the virtual keys, so it breaks the rule and stands with the single rows.
    for (int u = 30; u <= 38; ++u) {
        rows.push_back({u, u + 19, std::to_string(u - 29)});
    }
    const std::vector<ExpectedKey> singles{
        {39, 48, "0"},          {40, 13, "RETURN"},     {41, 27, "ESCAPE"},
        {42, 8, "BACK"},        {43, 9, "TAB"},         {44, 32, "SPACE"},
        {45, 189, "-"},         {46, 187, "+"},         {47, 219, "[{"},
        {48, 221, "]}"},        {49, 220, "\\|"},       {50, 192, "`~"},
        {51, 186, ";:"},        {52, 222, " ' "},       {54, 188, ","},
        {55, 190, "."},         {56, 191, "/?"},        {57, 20, "CAPITAL"},
        {70, 44, "SNAPSHOT"},   {71, 145, "SCROLL"},    {72, 19, "PAUSE"},
        {73, 45, "INSERT"},     {74, 36, "HOME"},       {75, 33, "PRIOR"},
        {76, 46, "DELETE"},     {77, 35, "END"},        {78, 34, "NEXT"},
        {79, 39, "RIGHT"},      {80, 37, "LEFT"},       {81, 40, "DOWN"},
        {82, 38, "UP"},         {83, 144, "NUMLOCK"},   {84, 111, "DIVIDE"},
        {85, 106, "MULTIPLY"},  {86, 109, "SUBTRACT"},  {87, 107, "ADD"},
        {98, 96, "NUMPAD0"},    {99, 110, "DECIMAL"},   {101, 93, "APPS"},
        {116, 43, "EXECUTE"},   {117, 47, "HELP"},      {118, std::nullopt, "MENU"},
        {119, 41, "SELECT"},    {156, 12, "CLEAR"},     {159, 108, "SEPARATOR"},
        {224, 162, "LCONTROL"}, {225, 160, "LSHIFT"},   {226, 164, "LMENU"},
        {227, 91, "LWIN"},      {228, 163, "RCONTROL"}, {229, 161, "RSHIFT"},
        {230, 165, "RMENU"},    {231, 92, "RWIN"},      {240, 240, "L-KEY"},
        {241, 241, "R-KEY"},    {242, 242, "M-KEY"},
    };
    rows.insert(rows.end(), singles.begin(), singles.end());
    for (int u = 58; u <= 69; ++u) {
        rows.push_back({u, u + 54, "F" + std::to_string(u - 57)});
    }
    // NUMPAD1 to NUMPAD9, from usage 89 at 97. NUMPAD0 is a single row for the same reason as the
    // digit zero: usage 98, but virtual key 96.
    for (int u = 89; u <= 97; ++u) {
        rows.push_back({u, u + 8, "NUMPAD" + std::to_string(u - 88)});
    }
    // F13 to F24. Virtual keys run on from F12 (123 to 124) while the usages jump from 69 to 104,
    // so the distance falls from 54 to 20.
    for (int u = 104; u <= 115; ++u) {
        rows.push_back({u, u + 20, "F" + std::to_string(u - 91)});
    }
    return rows;
}

struct ExpectedMaps {
    std::array<int, 256> usageToVirtualKey;
    std::array<int, 256> virtualKeyToUsage;
    std::array<std::string, 256> name;
};

// A code without a row maps to itself in both directions, so the defaults must be in place before
// the rows overwrite them. The directions are independent: usage 118 keeps 118 as its virtual key,
// yet virtual key 118 leads to 64, because the F7 row claims it.
ExpectedMaps expectedMaps() {
    ExpectedMaps maps;
    for (int i = 0; i < 256; ++i) {
        maps.usageToVirtualKey[i] = i;
        maps.virtualKeyToUsage[i] = i;
        maps.name[i] = "NON-AVAILABLE";
    }
    for (const ExpectedKey& row : expectedTable()) {
        maps.name[row.usage] = row.name;
        if (row.virtualKey) {
            maps.usageToVirtualKey[row.usage] = *row.virtualKey;
            maps.virtualKeyToUsage[*row.virtualKey] = row.usage;
        }
    }
    return maps;
}

TEST(KeyCodes, EveryCodeConvertsAsTheTableSays) {
    const ExpectedMaps expected = expectedMaps();
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(usageToVirtualKey(code), expected.usageToVirtualKey[code]);
        EXPECT_EQ(virtualKeyToUsage(code), expected.virtualKeyToUsage[code]);
        EXPECT_EQ(usageDisplayName(code), expected.name[code]);
    }
}

TEST(KeyCodes, IrregularRows) {
    EXPECT_EQ(virtualKeyToUsage(65), 4);
    EXPECT_EQ(usageToVirtualKey(4), 65);
    EXPECT_EQ(virtualKeyToUsage(135), 115);
    EXPECT_EQ(virtualKeyToUsage(192), 50);
    EXPECT_EQ(usageToVirtualKey(50), 192);
    EXPECT_EQ(virtualKeyToUsage(16), 16);  // generic shift: no row, and usage 16 is "M"
    EXPECT_EQ(usageDisplayName(16), "M");
    EXPECT_EQ(virtualKeyToUsage(226), 226);
    EXPECT_EQ(usageDisplayName(226), "LMENU");
    EXPECT_EQ(usageToVirtualKey(118), 118);
    EXPECT_EQ(virtualKeyToUsage(118), 64);  // F7: "MENU" does not survive a save and load
    EXPECT_EQ(usageDisplayName(0), "NON-AVAILABLE");
    EXPECT_EQ(usageDisplayName(53), "NON-AVAILABLE");
    EXPECT_EQ(usageDisplayName(100), "NON-AVAILABLE");
    EXPECT_EQ(usageDisplayName(49), "\\|");
    EXPECT_EQ(usageDisplayName(49).size(), 2u);
    EXPECT_EQ(usageDisplayName(52), " ' ");
    EXPECT_EQ(usageDisplayName(45), "-");
    EXPECT_EQ(usageDisplayName(46), "+");
}

TEST(KeyCodes, OnlyTheLowEightBitsCount) {
    // 0x100 + 65 is 321, whose low byte is 65 again, so a larger code wraps into the table instead
    // of reading past it.
    EXPECT_EQ(virtualKeyToUsage(0x100 + 65), 4);
    EXPECT_EQ(usageToVirtualKey(0x300 + 4), 65);
    EXPECT_EQ(usageDisplayName(0x100 + 4), "A");
}

TEST(KeyCodes, EveryUsageWithAVirtualKeySurvivesTheRoundTrip) {
    const ExpectedMaps expected = expectedMaps();
    int survivors = 0;
    for (const ExpectedKey& row : expectedTable()) {
        if (row.virtualKey) {
            EXPECT_EQ(virtualKeyToUsage(usageToVirtualKey(row.usage)), row.usage) << row.usage;
            ++survivors;
        }
    }
    // Letters, digits 1 to 9, F1 to F12, NUMPAD1 to NUMPAD9, F13 to F24 and the single rows, less
    // the one without a virtual key: 123. A row added or dropped above must change this sum.
    EXPECT_EQ(survivors, 26 + 9 + 12 + 9 + 12 + 56 - 1);
    // Every other code comes back as the expected table predicts (118 and the unlisted codes
    // may turn into another key).
    for (int code = 0; code < 256; ++code) {
        // Usage 53 has no row, so it goes out as virtual key 53, which belongs to the digit 5, and
        // comes back as usage 34.
        EXPECT_EQ(virtualKeyToUsage(usageToVirtualKey(code)),
                  expected.virtualKeyToUsage[expected.usageToVirtualKey[code]])
            << code;
    }
}

TEST(KeyCodes, StepAndDelayLines) {
    struct Case {
        MacroEvent event;
        std::string text;
    };
    // Only press and release get an arrow; the actions 0 and 3 leave the bare name. The spaces in
    // the name of usage 52 are kept.
    const Case cases[] = {
        {{4, kActionPress, 0}, "[↓]A"},
        {{225, kActionRelease, 0}, "[↑]LSHIFT"},
        {{kLeftButtonCode, kActionRelease, 0}, "[↑]L-KEY"},
        {{52, kActionPress, 0}, "[↓] ' "},
        {{53, kActionPress, 0}, "[↓]NON-AVAILABLE"},
        {{4, 0, 0}, "A"},
        {{4, 3, 0}, "A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stepText(c.event), c.text);
    }
    EXPECT_EQ(delayText(30), "    30ms");
    EXPECT_EQ(delayText(0), "    0ms");
    EXPECT_EQ(delayText(65535), "    65535ms");
}

}  // namespace
}  // namespace mdx
