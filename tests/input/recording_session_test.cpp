/*
 * Checks how a recording session moves keys from a capture into a macro. A session starts its
 * capture for one macro, turns the incoming presses and releases into steps through the editor,
 * and gives the keyboard back on stop or destruction. Most tests drive a fake capture by hand with
 * made-up times, so the stored delays are exact. The last one types from a second thread, where
 * reads of the editor's lines must go through the store's withSlots().
 */
#include "macro/recording_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "input/focus_key_capture.h"
#include "macro/key_codes.h"
#include "support/fake_key_capture.h"
#include "support/recording_notifier.h"

namespace mdx {
namespace {

using namespace std::chrono_literals;

// The order of the members matters: the editor refers to the store and notifier, and the session
// to the editor and capture. They are built in this order and destroyed in reverse, so the session
// goes first while all it uses still exists. Two macros are made so that recording into index 1
// differs from the default first slot.
class RecordingSessionTest : public ::testing::Test {
  protected:
    RecordingSessionTest() {
        store.createMacro(u"zero");
        store.createMacro(u"one");
    }
    const MacroSlot& slot(int i) const { return store.userMacros[i]; }

    MacroStore store;
    test::RecordingNotifier notifier;
    MacroEditor editor{store, notifier};
    test::FakeKeyCapture capture;
    RecordingSession session{editor, capture};
    KeyTime t0 = KeyTime{} + 10s;
};

TEST_F(RecordingSessionTest, KeysAreCaughtExactlyWhileRecording) {
    EXPECT_FALSE(capture.type(true, 0x04, t0));  // nothing caught before the start
    ASSERT_TRUE(session.start(1));
    EXPECT_TRUE(session.recording());
    EXPECT_TRUE(capture.running());
    capture.type(true, 0xE0, t0);
    capture.type(true, 0x0F, t0 + 40ms);
    capture.type(false, 0x0F, t0 + 90ms);
    capture.type(false, 0xE0, t0 + 100ms);
    EXPECT_TRUE(session.stop());
    EXPECT_FALSE(capture.running());
    EXPECT_FALSE(session.recording());
    EXPECT_FALSE(capture.type(true, 0x05, t0 + 200ms));

    // A step stores the time until the next one: 0 to 40 ms gives 40, 40 to 90 gives 50, 90 to 100
    // gives 10. The last step has no follower and gets 30.
    ASSERT_EQ(slot(1).eventCount, 4);
    EXPECT_EQ(eventAt(slot(1), 0), (MacroEvent{0xE0, kActionPress, 40}));
    EXPECT_EQ(eventAt(slot(1), 1), (MacroEvent{0x0F, kActionPress, 50}));
    EXPECT_EQ(eventAt(slot(1), 2), (MacroEvent{0x0F, kActionRelease, 10}));
    EXPECT_EQ(eventAt(slot(1), 3), (MacroEvent{0xE0, kActionRelease, 30}));
    EXPECT_EQ(editor.eventLines.back(), "[↑]LCONTROL");
}

TEST_F(RecordingSessionTest, StopTwiceAndWithoutARecordingIsHarmless) {
    EXPECT_TRUE(session.stop());
    ASSERT_TRUE(session.start(0));
    capture.type(true, 0x04, t0);
    EXPECT_TRUE(session.stop());
    EXPECT_TRUE(session.stop());  // the window hides after the record button stopped it
    EXPECT_EQ(slot(0).eventCount, 1);
    EXPECT_EQ(capture.startCount, 1);
}

TEST_F(RecordingSessionTest, ARefusedGrabLeavesTheMacroAlone) {
    // The macro gets a step beforehand, so a start that cleared it before the grab was refused
    // would show in the byte comparison.
    setEventAt(store.userMacros[0], 0, {0x04, kActionPress, 30});
    store.userMacros[0].eventCount = 1;
    const MacroSlot before = slot(0);
    capture.refuse("cannot catch the keyboard: another program holds the keyboard");
    const Status status = session.start(0);
    EXPECT_FALSE(status);
    EXPECT_EQ(status.message(), "cannot catch the keyboard: another program holds the keyboard");
    EXPECT_FALSE(session.recording());
    EXPECT_TRUE(sameBytes(slot(0), before));
}

TEST_F(RecordingSessionTest, NoMacroNoGrab) {
    MacroStore empty;
    MacroEditor emptyEditor{empty, notifier};
    test::FakeKeyCapture idle;
    RecordingSession nothing{emptyEditor, idle};
    EXPECT_FALSE(nothing.start(0));
    // With no macro to record into, start() must fail before it touches the capture.
    EXPECT_EQ(idle.startCount, 0);
    EXPECT_FALSE(nothing.recording());
}

TEST_F(RecordingSessionTest, TheSessionEndingReleasesTheKeyboard) {
    // Declared outside the block so that it outlives the session and can still be asked
    // afterwards.
    test::FakeKeyCapture own;
    {
        RecordingSession shortLived{editor, own};
        ASSERT_TRUE(shortLived.start(0));
    }
    EXPECT_FALSE(own.running());
}

TEST_F(RecordingSessionTest, ALostCaptureIsPassedOn) {
    std::string reason;
    RecordingSession watched{editor, capture, [&](const std::string& why) { reason = why; }};
    ASSERT_TRUE(watched.start(0));
    // Losing the capture only reports the reason; the session still has to be stopped, and that
    // stop succeeds.
    capture.lose("the connection to the X display was lost");
    EXPECT_EQ(reason, "the connection to the X display was lost");
    EXPECT_TRUE(watched.stop());
    EXPECT_FALSE(watched.recording());
}

// Wayland: the window hands over its keys by X11 keycode; only while a recording runs.
TEST_F(RecordingSessionTest, FocusOnlyKeysComeFromTheWindow) {
    FocusKeyCapture focusOnly;
    RecordingSession focused{editor, focusOnly};
    EXPECT_EQ(focused.scope(), CaptureScope::FocusOnly);
    focused.feedKey(true, 24, t0);  // before the start
    ASSERT_TRUE(focused.start(0));
    focused.feedKey(true, 62, t0 + 10ms);  // right Shift
    focused.feedKey(true, 24, t0 + 20ms);  // Q's place
    // A repeated press of a held key adds no step and does not move its start: Q's delay is 90 -
    // 20 = 70, not counted from the repeat at 60.
    focused.feedKey(true, 24, t0 + 60ms);  // its auto-repeat
    focused.feedKey(false, 24, t0 + 90ms);
    focused.feedKey(false, 62, t0 + 95ms);
    focused.stop();
    focused.feedKey(true, 24, t0 + 200ms);
    // The keys before the start and after the stop leave no trace: five were fed in between, and
    // the repeat is not counted.
    ASSERT_EQ(slot(0).eventCount, 4);
    EXPECT_EQ(eventAt(slot(0), 0), (MacroEvent{0xE5, kActionPress, 10}));
    EXPECT_EQ(eventAt(slot(0), 1), (MacroEvent{0x14, kActionPress, 70}));
    EXPECT_EQ(eventAt(slot(0), 2), (MacroEvent{0x14, kActionRelease, 5}));
    EXPECT_EQ(eventAt(slot(0), 3), (MacroEvent{0xE5, kActionRelease, 30}));
}

// Keys arrive on the capture's thread while the window reads the panel and stops the
// recording from its own; ThreadSanitizer checks the locking.
TEST_F(RecordingSessionTest, KeysFromAnotherThreadWhileTheWindowReads) {
    ASSERT_TRUE(session.start(0));
    std::atomic<bool> typing = true;
    std::thread keyboard([&] {
        KeyTime t = t0;
        for (int i = 0; typing; ++i) {
            const std::uint8_t usage = static_cast<std::uint8_t>(0x04 + i % 26);
            // Cycles through the 26 usages 0x04 to 0x1D, each pressed and released before the
            // next, so no press is taken for a repeat.
            capture.type(true, usage, t += 1ms);
            capture.type(false, usage, t += 1ms);
        }
    });
    std::size_t lines = 0;
    while (lines < 50) {
        // The lines grow on the keyboard thread, so even reading their number needs withSlots().
        lines = store.withSlots([&] { return editor.eventLines.size(); });
    }
    // Stopped while the other thread is still typing, so keys can arrive during and after the
    // stop. The flag is cleared only afterwards, and must be before join(), or the thread would
    // never end.
    session.stop();
    typing = false;
    keyboard.join();
    store.withSlots([&] {
        EXPECT_EQ(slot(0).eventCount, session.recorder().recordedCount());
        EXPECT_GE(slot(0).eventCount, 25);
        // There is one line per step and one delay line between neighbours, so n steps give 2n - 1
        // lines. The loop waited for 50 lines, which takes at least 26 steps, as 25 give only 49.
        EXPECT_EQ(static_cast<int>(editor.eventLines.size()), 2 * slot(0).eventCount - 1);
    });
}

}  // namespace
}  // namespace mdx
