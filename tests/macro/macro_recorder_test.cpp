/*
 * Drives a recorder with simulated key presses and releases and checks which steps land in the
 * chosen macro slot. The fixture chains a store, an editor and a recorder and keeps its own clock,
 * so pauses come from the timestamps handed in, not from real time. Steps and the editor's
 * counters fill up while keys arrive, but the slot's event count is written at stop. A final count
 * therefore has to be read after stopping, while a running recording is checked through the
 * recorder, the editor or the step array.
 */
#include "macro/macro_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "macro/key_codes.h"
#include "macro/macro_panel_text.h"
#include "support/recording_notifier.h"

namespace mdx {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kA = 0x04;
constexpr std::uint8_t kB = 0x05;
constexpr std::uint8_t kLeftShift = 0xE1;

class MacroRecorderTest : public ::testing::Test {
  protected:
    // Slots 0 to 3 become valid targets, because a recording cannot start in a store without
    // macros.
    MacroRecorderTest() {
        for (const char16_t* name : {u"zero", u"one", u"two", u"three"}) {
            store.createMacro(name);
        }
    }
    // Moves the clock on before stamping the key, so afterMs is the gap since the previous event.
    // The recorder keeps that gap with the earlier step: press(kA) followed by release(kA, 200)
    // puts 200 into step 0.
    void press(std::uint8_t usage, int afterMs = 0) {
        now += std::chrono::milliseconds(afterMs);
        recorder.recordKey(true, usage, now);
    }
    void release(std::uint8_t usage, int afterMs = 0) {
        now += std::chrono::milliseconds(afterMs);
        recorder.recordKey(false, usage, now);
    }
    const MacroSlot& slot(int i) const { return store.userMacros[i]; }

    KeyTime now = KeyTime{} + 1000s;
    MacroStore store;
    test::RecordingNotifier notifier;
    // The editor is built from the store and the notifier, and the recorder from the editor, so
    // these members must stay declared in this order.
    MacroEditor editor{store, notifier};
    MacroRecorder recorder{editor};
};

TEST_F(MacroRecorderTest, PressAndReleaseGetTheirPauses) {
    ASSERT_TRUE(recorder.startRecording(0));
    press(kA);
    release(kA, 200);
    ASSERT_TRUE(recorder.stopRecording());
    EXPECT_EQ(slot(0).eventCount, 2);
    EXPECT_EQ(eventAt(slot(0), 0), (MacroEvent{4, kActionPress, 200}));
    // No key follows the last step, so it gets 30 ms in place of a measured gap.
    EXPECT_EQ(eventAt(slot(0), 1), (MacroEvent{4, kActionRelease, 30}));
    // A pause line stands between two steps, and the closing 30 ms is not listed. Two steps thus
    // give three lines, which makes the last index 2.
    EXPECT_EQ(editor.eventLines, (std::vector<std::string>{"[↓]A", "    200ms", "[↑]A"}));
    EXPECT_EQ(editor.eventListSelection, 2);  // the last line while recording
}

TEST_F(MacroRecorderTest, ASingleStepKeepsDelayZero) {
    recorder.startRecording(0);
    press(kA, 500);
    recorder.stopRecording();
    // The 500 ms before the first key are not a pause of any step, and a lone step does not get
    // the closing 30 ms either.
    EXPECT_EQ(eventAt(slot(0), 0), (MacroEvent{4, kActionPress, 0}));
}

TEST_F(MacroRecorderTest, KeyRepeatIsFilteredAndForeignReleasesIgnored) {
    recorder.startRecording(0);
    release(kB, 10);  // held before the recording started
    press(kA, 10);
    press(kA, 10);
    press(kA, 10);
    release(kA, 10);
    recorder.stopRecording();
    EXPECT_EQ(slot(0).eventCount, 2);
    // The pause runs from the first press at 20 ms to the release at 50 ms. Had the filtered
    // repeats moved the reference time, it would be 10.
    EXPECT_EQ(eventAt(slot(0), 0), (MacroEvent{4, kActionPress, 30}));
}

TEST_F(MacroRecorderTest, ShiftChordRecordsFourSteps) {
    recorder.startRecording(0);
    press(kLeftShift);
    press(kA, 5);
    release(kA, 5);
    release(kLeftShift, 5);
    recorder.stopRecording();
    ASSERT_EQ(slot(0).eventCount, 4);
    const std::uint8_t codes[] = {225, 4, 4, 225};
    const std::uint8_t actions[] = {1, 1, 2, 2};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(slot(0).steps[k].code, codes[k]);
        EXPECT_EQ(slot(0).steps[k].action, actions[k]);
    }
}

TEST_F(MacroRecorderTest, StartClearsTheSlotButKeepsItsName) {
    MacroSlot& target = store.userMacros[3];
    target.eventCount = 5;
    target.repeatEnabled = 1;
    target.repeatCount = 44;
    // Step 4 holds data so that the byte comparison below fails if the start merely zeroes the
    // count and leaves old steps behind.
    setEventAt(target, 4, {9, kActionPress, 77});
    editor.eventLines = {"old"};
    editor.repeatFieldText = "44";
    editor.repeatFieldEnabled = true;

    ASSERT_TRUE(recorder.startRecording(3));
    MacroSlot expected{};
    setSlotName(expected, u"three");
    expected.repeatCount = 1;
    EXPECT_TRUE(sameBytes(target, expected));
    EXPECT_EQ(store.currentMacro, 3);
    EXPECT_TRUE(editor.eventLines.empty());
    EXPECT_EQ(editor.repeatFieldText, "1");
    EXPECT_FALSE(editor.repeatFieldEnabled);
    // Index 12 lies past the twelve macros a store accepts, and clearing a slot must not touch it.
    EXPECT_TRUE(sameBytes(store.userMacros[12], MacroSlot{}));
}

TEST_F(MacroRecorderTest, NothingToRecordIntoWithoutMacros) {
    MacroStore empty;
    MacroEditor emptyEditor{empty, notifier};
    MacroRecorder idle{emptyEditor};
    EXPECT_FALSE(idle.startRecording(0));
    EXPECT_EQ(emptyEditor.recording, 0);

    recorder.startRecording(-1);  // no selection: macro 0
    EXPECT_EQ(recorder.recordSlot(), 0);
    store.userMacroCount = 0;
    EXPECT_FALSE(recorder.stopRecording());  // the recording goes on
    EXPECT_TRUE(recorder.recording());
}

TEST_F(MacroRecorderTest, KeysOutsideARecordingAreNotStored) {
    const MacroSlot before = slot(0);
    press(kA);
    EXPECT_TRUE(sameBytes(slot(0), before));
    EXPECT_TRUE(editor.eventLines.empty());
}

TEST_F(MacroRecorderTest, StopStoresTheCountOnly) {
    recorder.startRecording(1);
    for (int i = 0; i < 5; ++i) {
        press(kA + i, 10);
        release(kA + i, 10);
    }
    EXPECT_EQ(slot(1).eventCount, 0);  // only memory, and only at stop
    recorder.stopRecording();
    EXPECT_EQ(slot(1).eventCount, 10);
    EXPECT_FALSE(recorder.recording());
}

TEST_F(MacroRecorderTest, AtMost108PressesAnd216Steps) {
    recorder.startRecording(0);
    for (int i = 0; i < 120; ++i) {
        press(kA, 1);
        release(kA, 1);
    }
    // 108 presses and their releases; later presses refused, so their releases too.
    EXPECT_EQ(recorder.recordedCount(), 216);
    EXPECT_EQ(editor.keyDownCount, 108);
    EXPECT_EQ(editor.keyUpCount, 108);
    recorder.stopRecording();
    EXPECT_EQ(slot(0).eventCount, 216);
}

TEST_F(MacroRecorderTest, ReleasesOfHeldKeysAfterThePressLimit) {
    recorder.startRecording(0);
    // These pairs fill steps 0 to 213. The held kB press is step 214, so its release takes index
    // 215, the last of the 216.
    for (int i = 0; i < 107; ++i) {
        press(kA, 1);
        release(kA, 1);
    }
    press(kB, 1);  // press 108, held
    press(kA, 1);  // refused
    release(kA, 1);
    release(kB, 1);  // still recorded
    recorder.stopRecording();
    EXPECT_EQ(slot(0).eventCount, 216);
    EXPECT_EQ(eventAt(slot(0), 215), (MacroEvent{5, kActionRelease, 30}));
}

TEST_F(MacroRecorderTest, ATenthHeldKeyIsNotRecorded) {
    recorder.startRecording(0);
    // Usages 4 to 13 go down without a release. Nine keys can be held at once, so 13 is dropped
    // while 4 to 12 are stored as steps 0 to 8.
    for (unsigned vk = kA; vk < kA + 10; ++vk) {
        press(vk, 1);
    }
    EXPECT_EQ(recorder.recordedCount(), 9);
    EXPECT_EQ(recorder.heldKeyCount(), 9);
    release(kA + 9, 1);  // the tenth: never recorded
    release(kA, 1);
    EXPECT_EQ(recorder.recordedCount(), 10);
    // The steps are readable before the recording stops. Index 9 holds the release of usage 4,
    // which shows that the release of the unrecorded usage 13 took no step.
    EXPECT_EQ(slot(0).steps[9].code, 4);
    EXPECT_EQ(slot(0).steps[9].action, kActionRelease);
    press(kA + 9, 1);  // room again
    EXPECT_EQ(recorder.recordedCount(), 11);
}

TEST_F(MacroRecorderTest, PausesAreTheTimesBetweenKeysCapped) {
    struct Case {
        std::chrono::microseconds pause;
        std::uint16_t delay;
    };
    // Pauses are cut to whole milliseconds and kept between 0 and 65535, the range of the 16-bit
    // delay: 1500 us becomes 1, and 70 s becomes 65535 instead of wrapping around.
    const Case cases[] = {
        {250ms, 250}, {0ms, 0},  {65535ms, 65535},
        {70s, 65535}, {-5ms, 0},  // a key stamped before the previous one: no pause
        {1500us, 1},
    };
    for (const Case& c : cases) {
        recorder.startRecording(0);
        // The recorder is called directly because the press and release helpers take whole
        // milliseconds and could not express 1500 us.
        recorder.recordKey(true, kA, now);
        recorder.recordKey(false, kA, now + c.pause);
        recorder.stopRecording();
        EXPECT_EQ(slot(0).delays[0], c.delay) << c.pause.count();
        // Steps past the longest pause of 70 s, so the next case starts later than every stamp
        // used so far.
        now += 100s;
    }
}

TEST_F(MacroRecorderTest, LeftAndRightModifiersStayDistinct) {
    constexpr std::uint8_t kModifiers[] = {0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7};
    recorder.startRecording(0);
    for (std::uint8_t usage : {0xE0, 0xE4, 0xE1, 0xE5}) {
        press(usage, 1);
    }
    // Releasing the right key of a pair must not release the left one's press.
    for (std::uint8_t usage : {0xE4, 0xE0, 0xE5, 0xE1}) {
        release(usage, 1);
    }
    for (std::uint8_t usage : {0xE2, 0xE6, 0xE3, 0xE7}) {
        press(usage, 1);
        release(usage, 1);
    }
    recorder.stopRecording();
    ASSERT_EQ(slot(0).eventCount, 16);
    const std::vector<std::string> lines = eventListLines(slot(0));
    EXPECT_EQ(lines[0], "[↓]LCONTROL");
    EXPECT_EQ(lines[2], "[↓]RCONTROL");
    EXPECT_EQ(lines[8], "[↑]RCONTROL");
    EXPECT_EQ(lines[10], "[↑]LCONTROL");
    for (std::uint8_t usage : kModifiers) {
        int presses = 0;
        int releases = 0;
        for (int k = 0; k < 16; ++k) {
            if (slot(0).steps[k].code == usage) {
                (slot(0).steps[k].action == kActionPress ? presses : releases)++;
            }
        }
        // Sixteen steps over eight usages leave exactly one press and one release for each. A left
        // and right key folded into one code would show up as two and zero.
        EXPECT_EQ(presses, 1) << int(usage);
        EXPECT_EQ(releases, 1) << int(usage);
    }
}

TEST_F(MacroRecorderTest, CountersAndCaptionsDuringARecording) {
    recorder.startRecording(0);
    press(kA);
    release(kA);
    press(kB);
    const MacroPanelView view = macroPanelView(store, true, recorder.recording(),
                                               editor.keyDownCount, editor.keyUpCount, 0);
    // Two presses and one release have been recorded, with kB still held, so the two counters
    // differ and a swap would be noticed.
    EXPECT_EQ(advancedAreaCaption(kKeyDownCountArea, view), "[↓]2");
    EXPECT_EQ(advancedAreaCaption(kKeyUpCountArea, view), "[↑]1");
    EXPECT_EQ(advancedAreaCaption(kRecordArea, view), "Stop");
    recorder.stopRecording();
    EXPECT_EQ(recordCaption(recorder.recording(), true), "Record");
    EXPECT_EQ(editor.keyDownCount, 2);  // until the list is refilled
}

}  // namespace
}  // namespace mdx
