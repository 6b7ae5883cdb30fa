/*
 * Checks the text form of one macro slot and the name conversions around it. encodeRecord writes a
 * slot as 1064 fields of three digits, 3192 characters in all: 40 name bytes, repeatEnabled, two
 * bytes of repeatCount, eventCount, then 255 events of four fields each. decodeRecord reads them
 * back by position and accepts short, overlong and malformed text. Key codes are usages in the
 * slot and virtual keys in the record, so both directions pass through the key maps.
 */
#include "macro/macro_record.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "macro/key_codes.h"

namespace mdx {
namespace {

// Only for values from 0 to 999: a fourth character would make 3 - text.size() wrap round to a
// huge length.
std::string field(int value) {
    std::string text = std::to_string(value);
    return std::string(3 - text.size(), '0') + text;
}

MacroSlot abMacro() {
    MacroSlot slot{};
    setSlotName(slot, u"ab");
    slot.repeatCount = 1;
    slot.eventCount = 2;
    setEventAt(slot, 0, {4, kActionPress, 50});
    setEventAt(slot, 1, {4, kActionRelease, 30});
    return slot;
}

TEST(MacroRecord, EncodesTheTwoLetterExample) {
    // Spelled out by hand so that the layout is not checked against the encoder itself. 'a' is 97,
    // low byte first, giving "097000"; the 36 zero fields below complete the 40 name bytes.
    std::string expected = "097000098000";
    for (int i = 0; i < 36; ++i) {
        expected += "000";
    }
    expected += "000001000002";
    // Usage 4 is the A key and is written as virtual key 65, followed by the action and the low
    // and high byte of the third value.
    expected += "065001050000065002030000";
    for (int i = 0; i < 253 * 4; ++i) {
        expected += "000";
    }
    const std::string record = encodeRecord(abMacro());
    EXPECT_EQ(record.size(), 3192u);
    EXPECT_EQ(record, expected);
}

TEST(MacroRecord, HeaderAndEventFieldsInterleave) {
    MacroSlot slot{};
    slot.repeatEnabled = 1;
    slot.repeatCount = 0x1234;
    slot.eventCount = 255;
    setEventAt(slot, 254, {kMiddleButtonCode, kActionRelease, 0xABCD});
    const std::string record = encodeRecord(slot);
    EXPECT_EQ(record.substr(3 * 40, 12), field(1) + field(0x34) + field(0x12) + field(255));
    // Event 254 is the last one. It starts at field 1060, character 3180, so exactly its twelve
    // characters remain.
    const std::size_t last = 3 * (44 + 4 * 254);
    EXPECT_EQ(record.substr(last), field(242) + field(2) + field(0xCD) + field(0xAB));
}

TEST(MacroRecord, DecodesFieldsAsWtoiReadsThem) {
    struct Case {
        std::string text;  // the three characters of field 40 (repeatEnabled)
        int value;
    };
    // Leading blanks and one sign are accepted, and reading stops at the first character that is
    // no digit. The number is then cut to a byte: 999 - 3 * 256 = 231, and -5 becomes 251.
    const Case cases[] = {
        {"001", 1},   {"255", 255}, {"256", 0}, {"999", 231}, {" 7 ", 7},   {"+12", 12},
        {"-05", 251}, {"1x5", 1},   {"abc", 0}, {"   ", 0},   {"\t42", 42}, {"--1", 0},
    };
    for (const Case& c : cases) {
        std::string record = encodeRecord(MacroSlot{});
        record.replace(3 * 40, 3, c.text);
        EXPECT_EQ(decodeRecord(std::string_view(record)).repeatEnabled, c.value) << c.text;
    }
}

TEST(MacroRecord, ShortAndLongRecords) {
    const MacroSlot full = decodeRecord(std::string_view(encodeRecord(abMacro())));
    EXPECT_TRUE(sameBytes(full, abMacro()));

    // Cut inside event 1: its fields and all later ones read as zero; a partial field keeps
    // the digits it has.
    const std::string record = encodeRecord(abMacro());
    const std::size_t cut = 3 * (44 + 4) + 4;  // "065" of event 1's code, then "0" of "002"
    const MacroSlot shortSlot = decodeRecord(std::string_view(record).substr(0, cut));
    EXPECT_EQ(shortSlot.eventCount, 2);
    EXPECT_EQ(eventAt(shortSlot, 0), (MacroEvent{4, kActionPress, 50}));
    EXPECT_EQ(eventAt(shortSlot, 1), (MacroEvent{4, 0, 0}));

    EXPECT_TRUE(sameBytes(decodeRecord(std::string_view("")), MacroSlot{}));
    EXPECT_TRUE(sameBytes(decodeRecord(std::string_view(record + "123456789")), abMacro()));
}

TEST(MacroRecord, PositionsCountUtf16Units) {
    // A non-digit of any width takes one unit: the Chinese character ends field 0 after one
    // unit and field 1 starts right after the two remaining units of field 0.
    std::string record = "中12" + encodeRecord(abMacro()).substr(3);
    // The Chinese character takes three bytes in UTF-8 but one UTF-16 unit. Counting bytes would
    // shift each later field by two, and neither 'b' nor the event count would come out right.
    const MacroSlot slot = decodeRecord(std::string_view(record));
    EXPECT_EQ(slot.name[0], 0);
    EXPECT_EQ(slot.name[1], u'b');
    EXPECT_EQ(slot.eventCount, 2);
}

TEST(MacroRecord, KeyCodesAreVirtualKeysInTheFile) {
    MacroSlot slot{};
    slot.eventCount = 4;
    setEventAt(slot, 0, {50, kActionPress, 0});               // grave accent
    setEventAt(slot, 1, {kLeftButtonCode, kActionPress, 0});  // mouse buttons as they are
    setEventAt(slot, 2, {118, kActionPress, 0});              // "MENU": no virtual key
    setEventAt(slot, 3, {225, kActionPress, 0});
    const std::string record = encodeRecord(slot);
    EXPECT_EQ(record.substr(3 * 44, 3), "192");
    EXPECT_EQ(record.substr(3 * 48, 3), "240");
    EXPECT_EQ(record.substr(3 * 52, 3), "118");
    EXPECT_EQ(record.substr(3 * 56, 3), "160");
    const MacroSlot back = decodeRecord(std::string_view(record));
    EXPECT_EQ(back.steps[0].code, 50);
    EXPECT_EQ(back.steps[1].code, kLeftButtonCode);
    // Usage 118 has no virtual key and is written unchanged, but reading takes 118 as a virtual
    // key, and that one is F7. The change cannot be undone from the record.
    EXPECT_EQ(back.steps[2].code, 64);  // comes back as F7
    EXPECT_EQ(back.steps[3].code, 225);
}

TEST(MacroRecord, StaleEventsSurviveTheRoundTrip) {
    // A fixed seed gives the same slots in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        MacroSlot slot{};
        auto* bytes = reinterpret_cast<unsigned char*>(&slot);
        for (std::size_t i = 0; i < sizeof slot; ++i) {
            // Fills the whole object, so the record has to carry all of its bytes; any it left
            // out, padding included, would fail the comparison.
            bytes[i] = static_cast<unsigned char>(random());
        }
        slot.eventCount = static_cast<std::uint8_t>(random() % 5);  // the rest is stale
        MacroSlot expected = slot;
        // The codes are the one part that may change, so the same mapping is applied to the
        // expected slot, stale events included.
        for (auto& step : expected.steps) {
            step.code = virtualKeyToUsage(usageToVirtualKey(step.code));
        }
        EXPECT_TRUE(sameBytes(decodeRecord(std::string_view(encodeRecord(slot))), expected));
    }
}

TEST(MacroSlotName, CutToNineteenUnitsAndAtAZero) {
    MacroSlot slot{};
    setSlotName(slot, u"abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(slotName(slot), u"abcdefghijklmnopqrs");
    EXPECT_EQ(slot.name[19], 0);
    setSlotName(slot, u"xy");
    EXPECT_EQ(slotName(slot), u"xy");
    // A shorter name must clear what the longer one left, since the record holds all 20 units.
    for (int i = 2; i < kMacroNameUnits; ++i) {
        EXPECT_EQ(slot.name[i], 0);
    }
    // The length is given because a view made from the bare literal would end at the zero.
    setSlotName(slot, std::u16string_view(u"ab\0cd", 5));
    EXPECT_EQ(slotName(slot), u"ab");
    // A surrogate pair at units 18 and 19 is dropped whole.
    const std::u16string pair = u"\U0001F600";
    // The digits fill units 0 to 17, leaving room for one more unit below the limit of 19; half a
    // pair would not be a valid character.
    setSlotName(slot, u"123456789012345678" + pair);
    EXPECT_EQ(slotName(slot), u"123456789012345678");
    // A name filling all 20 units (from a file) reads whole.
    for (int i = 0; i < kMacroNameUnits; ++i) {
        slot.name[i] = u'z';
    }
    EXPECT_EQ(slotName(slot).size(), 20u);
}

TEST(MacroSlotName, Utf8Conversions) {
    EXPECT_EQ(utf8ToUtf16("复制 copy"), u"复制 copy");
    EXPECT_EQ(utf16ToUtf8(u"粘贴\U0001F600"), "粘贴\U0001F600");
    // The stray byte and the cut-off sequence each give one replacement character, and the 'a'
    // between them is kept.
    EXPECT_EQ(utf8ToUtf16("\xff"
                          "a\xe4\xb8"),
              u"\uFFFDa\uFFFD");
    EXPECT_EQ(utf8ToUtf16("\xc0\x80"), u"\uFFFD");  // overlong
    // A lone surrogate has no UTF-8 form, so it becomes U+FFFD, which is EF BF BD.
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace mdx
