// The steps text of `macros` and `macros steps`: every key a macro file keeps is printed in a
// form that reads back as the same key, and the keys the files cannot keep are not read at all.

#include "macro/macro_steps_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "macro/key_codes.h"
#include "macro/macro_record.h"

namespace mdx {
namespace {

TEST(MacroStepsText, MacroFilesHoldTheCodesThatComeBackFromARecord) {
    int held = 0;
    for (int code = 0; code < 256; ++code) {
        MacroSlot slot{};
        slot.eventCount = 1;
        setEventAt(slot, 0, {static_cast<std::uint8_t>(code), kActionPress, 1});
        const bool comesBack = eventAt(decodeRecord(encodeRecord(slot)), 0).code == code;
        EXPECT_EQ(macroFilesHold(static_cast<unsigned>(code)), comesBack) << code;
        held += comesBack ? 1 : 0;
    }
    EXPECT_FALSE(macroFilesHold(53)) << "read back as 5";
    EXPECT_FALSE(macroFilesHold(118)) << "MENU has no virtual key; read back as F7";
    EXPECT_FALSE(macroFilesHold(256));
    EXPECT_GT(held, 200);
}

TEST(MacroStepsText, EveryCodeAMacroFileHoldsReadsBackAsItself) {
    for (int code = 0; code < 256; ++code) {
        if (!macroFilesHold(static_cast<unsigned>(code))) {
            continue;
        }
        MacroSlot slot{};
        slot.eventCount = 2;
        const std::vector<MacroEvent> steps{
            {static_cast<std::uint8_t>(code), kActionPress, 0},
            {static_cast<std::uint8_t>(code), kActionRelease, 65535}};
        setEventAt(slot, 0, steps[0]);
        setEventAt(slot, 1, steps[1]);
        const std::string text = macroStepsText(slot);
        const Result<std::vector<MacroEvent>> parsed = parseMacroSteps(text);
        ASSERT_TRUE(parsed) << code << ": " << text << ": " << parsed.message();
        EXPECT_EQ(*parsed, steps) << code << ": " << text;
    }
}

TEST(MacroStepsText, KeysTheFilesCannotHoldAreNotRead) {
    struct Case {
        const char* text;
        bool read;
    };
    const Case cases[] = {
        // A code without a name goes by its number...
        {"#0:down 1", true},
        {"#136:up 2", true},
        // ...but not a code that comes back as another key, nor a name of one.
        {"#53:down 1", false},
        {"#118:down 1", false},
        {"MENU:down 1", false},
        {"#256:down 1", false},
        {"#-1:down 1", false},
        {"#4x:down 1", false},
        {"#:down 1", false},
    };
    for (const Case& c : cases) {
        const Result<std::vector<MacroEvent>> steps = parseMacroSteps(c.text);
        EXPECT_EQ(steps.ok(), c.read) << c.text << ": " << steps.message();
        if (steps) {
            EXPECT_EQ(steps->size(), 1u) << c.text;
        }
    }
    MacroSlot slot{};
    slot.eventCount = 1;
    setEventAt(slot, 0, {136, kActionRelease, 2});
    EXPECT_EQ(macroStepsText(slot), "#136:up 2");
}

}  // namespace
}  // namespace mdx
