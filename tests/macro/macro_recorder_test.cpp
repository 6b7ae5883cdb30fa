#include "macro/macro_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "macro/key_codes.h"
#include "macro/macro_panel_text.h"
#include "support/recording_notifier.h"

namespace mdx {
namespace {

constexpr unsigned kVkA = 65;
constexpr unsigned kVkB = 66;
constexpr unsigned kVkLShift = 160;

class MacroRecorderTest : public ::testing::Test {
  protected:
    MacroRecorderTest() {
        for (const char16_t* name : {u"zero", u"one", u"two", u"three"}) {
            store.createMacro(name);
        }
    }
    void press(unsigned vk, int afterMs = 0) {
        now += afterMs;
        recorder.recordKeyMessage(kKeyDownMessage, vk);
    }
    void release(unsigned vk, int afterMs = 0) {
        now += afterMs;
        recorder.recordKeyMessage(kKeyUpMessage, vk);
    }
    const MacroSlot& slot(int i) const { return store.userMacros[i]; }

    int now = 1000;
    MacroStore store;
    test::RecordingNotifier notifier;
    MacroEditor editor{store, notifier};
    MacroRecorder recorder{editor, [this] { return now; }};
};

TEST_F(MacroRecorderTest, PressAndReleaseGetTheirPauses) {
    ASSERT_TRUE(recorder.startRecording(0));
    press(kVkA);
    release(kVkA, 200);
    ASSERT_TRUE(recorder.stopRecording());
    EXPECT_EQ(slot(0).eventCount, 2);
    EXPECT_EQ(eventAt(slot(0), 0), (MacroEvent{4, kActionPress, 200}));
    EXPECT_EQ(eventAt(slot(0), 1), (MacroEvent{4, kActionRelease, 30}));
    EXPECT_EQ(editor.eventLines, (std::vector<std::string>{"[↓]A", "    200ms", "[↑]A"}));
    EXPECT_EQ(editor.eventListSelection, 2);  // the last line while recording
}

TEST_F(MacroRecorderTest, ASingleStepKeepsDelayZero) {
    recorder.startRecording(0);
    press(kVkA, 500);
    recorder.stopRecording();
    EXPECT_EQ(eventAt(slot(0), 0), (MacroEvent{4, kActionPress, 0}));
}

TEST_F(MacroRecorderTest, KeyRepeatIsFilteredAndForeignReleasesIgnored) {
    recorder.startRecording(0);
    release(kVkB, 10);  // held before the recording started
    press(kVkA, 10);
    press(kVkA, 10);
    press(kVkA, 10);
    release(kVkA, 10);
    recorder.stopRecording();
    EXPECT_EQ(slot(0).eventCount, 2);
    EXPECT_EQ(eventAt(slot(0), 0), (MacroEvent{4, kActionPress, 30}));
}

TEST_F(MacroRecorderTest, ShiftChordRecordsFourSteps) {
    recorder.startRecording(0);
    press(kVkLShift);
    press(kVkA, 5);
    release(kVkA, 5);
    recorder.recordKeyMessage(kSysKeyUpMessage, kVkLShift);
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
    EXPECT_TRUE(sameBytes(store.userMacros[12], MacroSlot{}));
}

TEST_F(MacroRecorderTest, NothingToRecordIntoWithoutMacros) {
    MacroStore empty;
    MacroEditor emptyEditor{empty, notifier};
    MacroRecorder idle{emptyEditor, [] { return 0; }};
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
    press(kVkA);
    EXPECT_TRUE(sameBytes(slot(0), before));
    EXPECT_TRUE(editor.eventLines.empty());
}

TEST_F(MacroRecorderTest, StopStoresTheCountOnly) {
    recorder.startRecording(1);
    for (int i = 0; i < 5; ++i) {
        press(kVkA + i, 10);
        release(kVkA + i, 10);
    }
    EXPECT_EQ(slot(1).eventCount, 0);  // only memory, and only at stop
    recorder.stopRecording();
    EXPECT_EQ(slot(1).eventCount, 10);
    EXPECT_FALSE(recorder.recording());
}

TEST_F(MacroRecorderTest, AtMost108PressesAnd216Steps) {
    recorder.startRecording(0);
    for (int i = 0; i < 120; ++i) {
        press(kVkA, 1);
        release(kVkA, 1);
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
    for (int i = 0; i < 107; ++i) {
        press(kVkA, 1);
        release(kVkA, 1);
    }
    press(kVkB, 1);  // press 108, held
    press(kVkA, 1);  // refused
    release(kVkA, 1);
    release(kVkB, 1);  // still recorded
    recorder.stopRecording();
    EXPECT_EQ(slot(0).eventCount, 216);
    EXPECT_EQ(eventAt(slot(0), 215), (MacroEvent{5, kActionRelease, 30}));
}

TEST_F(MacroRecorderTest, ATenthHeldKeyIsNotRecorded) {
    recorder.startRecording(0);
    for (unsigned vk = kVkA; vk < kVkA + 10; ++vk) {
        press(vk, 1);
    }
    EXPECT_EQ(recorder.recordedCount(), 9);
    EXPECT_EQ(recorder.heldKeyCount(), 9);
    release(kVkA + 9, 1);  // the tenth: never recorded
    release(kVkA, 1);
    EXPECT_EQ(recorder.recordedCount(), 10);
    EXPECT_EQ(slot(0).steps[9].code, 4);
    EXPECT_EQ(slot(0).steps[9].action, kActionRelease);
    press(kVkA + 9, 1);  // room again
    EXPECT_EQ(recorder.recordedCount(), 11);
}

TEST_F(MacroRecorderTest, PausesAcrossMidnightAndTheCap) {
    struct Case {
        int from;
        int to;
        int elapsed;
    };
    const Case cases[] = {
        {1000, 1250, 250},
        {kMillisecondsPerDay - 100, 50, 150},
        {0, 70000, 65535},
        {5000, 5000, 0},
    };
    for (const Case& c : cases) {
        now = c.from;
        recorder.elapsedSinceLastStep();
        now = c.to;
        EXPECT_EQ(recorder.elapsedSinceLastStep(), c.elapsed) << c.from << " " << c.to;
    }
}

TEST_F(MacroRecorderTest, CountersAndCaptionsDuringARecording) {
    recorder.startRecording(0);
    press(kVkA);
    release(kVkA);
    press(kVkB);
    const MacroPanelView view = macroPanelView(store, true, recorder.recording(),
                                               editor.keyDownCount, editor.keyUpCount, 0);
    EXPECT_EQ(advancedAreaCaption(kKeyDownCountArea, view), "[↓]2");
    EXPECT_EQ(advancedAreaCaption(kKeyUpCountArea, view), "[↑]1");
    EXPECT_EQ(advancedAreaCaption(kRecordArea, view), "Stop");
    recorder.stopRecording();
    EXPECT_EQ(recordCaption(recorder.recording(), true), "Record");
    EXPECT_EQ(editor.keyDownCount, 2);  // until the list is refilled
}

TEST(SystemClock, TimeOfDayIsWithinADay) {
    const int now = systemTimeOfDayMs();
    EXPECT_GE(now, 0);
    EXPECT_LT(now, kMillisecondsPerDay);
}

}  // namespace
}  // namespace mdx
