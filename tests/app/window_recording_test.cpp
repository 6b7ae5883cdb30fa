// The record button's recording in the window: keys reach the macro while it runs, and the
// keyboard is let go by the button, by hiding the window and when the capture is lost. Where only
// the focused window gets keys, the window's own key events are recorded and not acted on.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <chrono>
#include <memory>
#include <vector>

#include "app/window_fixture.h"
#include "app/window_recording.h"
#include "input/focus_key_capture.h"
#include "macro/macro_editor.h"
#include "support/fake_key_capture.h"

namespace mdx::app {
namespace {

// The same key in two numberings: 0x04 is A as a HID usage, and an X11 keycode is the evdev code
// plus 8, here 38. The focus test sends 38 and expects 0x04 in the macro.
constexpr std::uint8_t kUsageA = 0x04;
constexpr unsigned kKeycodeA = 30 + 8;  // evdev KEY_A on X11

class WindowRecordingTest : public WindowFixture {
  protected:
    std::unique_ptr<WindowRig> mouse;
    std::unique_ptr<MacroEditor> editor;
    // Not owned: the fake belongs to the recording once start() has moved it in, so the pointer is
    // good only until TearDown() resets the recording. It stays null in the test that uses
    // FocusKeyCapture.
    test::FakeKeyCapture* capture = nullptr;  // when the test's capture is the fake
    std::unique_ptr<WindowRecording> recording;

    void start(std::unique_ptr<KeyCapture> capture) {
        setLanguage("1");
        mouse = rig(true);
        ASSERT_TRUE(mouse->start());
        mouse->window->show();
        editor = std::make_unique<MacroEditor>(mouse->session->macros(), *mouse->window);
        recording = std::make_unique<WindowRecording>(*mouse->window, *editor, std::move(capture));
    }
    void TearDown() override {
        // Taken down in the reverse of the order in start(): the recording is built on the editor
        // and the window, and the editor on the session's macros.
        recording.reset();
        editor.reset();
        mouse.reset();
    }
    void startWithFake() {
        auto fake = std::make_unique<test::FakeKeyCapture>();
        // The pointer must be taken before the move, which leaves the unique_ptr empty.
        capture = fake.get();
        start(std::move(fake));
    }
    MacroSlot firstMacro() const { return mouse->session->macros().copyUserMacro(0); }
};

TEST_F(WindowRecordingTest, TheButtonStartsAndStopsAndKeysReachTheMacro) {
    startWithFake();
    recording->toggle(-1);
    ASSERT_TRUE(recording->recording());
    EXPECT_TRUE(capture->running());
    // The times are handed in, so the key is held for 120 ms without the test sleeping.
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(capture->type(true, kUsageA, t0));
    ASSERT_TRUE(capture->type(false, kUsageA, t0 + std::chrono::milliseconds(120)));

    recording->toggle(-1);
    EXPECT_FALSE(recording->recording());
    EXPECT_FALSE(capture->running()) << "the keyboard is let go";
    const MacroSlot macro = firstMacro();
    ASSERT_EQ(macro.eventCount, 2);
    EXPECT_EQ(macro.steps[0].code, kUsageA);
    EXPECT_EQ(macro.steps[1].code, kUsageA);
    // A press and a release of one key differ only in their action; which value stands for which
    // is not fixed here.
    EXPECT_NE(macro.steps[0].action, macro.steps[1].action);
    EXPECT_TRUE(mouse->messages.empty());
}

TEST_F(WindowRecordingTest, HidingTheWindowOrLosingTheCaptureEndsTheRecording) {
    startWithFake();
    recording->toggle(-1);
    // No toggle follows, so hiding alone has to end the recording and stop the capture.
    mouse->window->hide();
    EXPECT_FALSE(recording->recording());
    EXPECT_FALSE(capture->running());

    mouse->window->show();
    recording->toggle(-1);
    ASSERT_TRUE(recording->recording());
    capture->lose("the display went away");
    // Runs pending events, so that a loss reported through the event loop has arrived before the
    // checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(recording->recording());
    // The count covers the whole test: one message for the loss also means that hiding the window
    // raised none.
    ASSERT_EQ(mouse->messages.size(), 1u);
    EXPECT_TRUE(mouse->messages.front().contains("the display went away"));
}

TEST_F(WindowRecordingTest, ARefusedGrabSaysWhyAndRecordsNothing) {
    startWithFake();
    capture->refuse("another program holds the keyboard");
    recording->toggle(-1);
    EXPECT_FALSE(recording->recording());
    ASSERT_EQ(mouse->messages.size(), 1u);
    EXPECT_TRUE(mouse->messages.front().contains("another program holds the keyboard"));
}

TEST_F(WindowRecordingTest, WithTheFocusOnlyTheWindowsKeysAreRecordedAndTheNoticeShownMeanwhile) {
    start(std::make_unique<FocusKeyCapture>());
    // A list that searches as the user types: it would take the letters for itself.
    auto* list = new QListWidget(mouse->window.get());
    list->addItems({"apple", "banana"});
    // Row 1 is "banana", so a search for the typed "a" would move the selection to "apple" in row
    // 0 and show up in the check at the end.
    list->setCurrentRow(1);
    std::vector<bool> notices;
    recording->setFocusOnlyNoticeHook([&](bool shown) { notices.push_back(shown); });
    for (QWidget* typedInto :
         {static_cast<QWidget*>(mouse->window.get()), static_cast<QWidget*>(list)}) {
        recording->toggle(-1);
        ASSERT_TRUE(recording->recording());
        EXPECT_EQ(notices.back(), true);
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_A, Qt::NoModifier, kKeycodeA, 0, 0, "a");
            QCoreApplication::sendEvent(typedInto, &key);
            // A plain widget ignores keys it has no use for, so an accepted event shows that the
            // recording consumed it.
            EXPECT_TRUE(key.isAccepted());
        }
        recording->toggle(-1);
        // Still 2 after the second round: the events of the second recording are not added to
        // those already in the slot, which would give 4.
        EXPECT_EQ(firstMacro().eventCount, 2) << typedInto->metaObject()->className();
    }
    EXPECT_EQ(list->currentRow(), 1) << "the list searched for the recorded key";
    EXPECT_EQ(firstMacro().steps[0].code, kUsageA);
    EXPECT_EQ(notices, std::vector<bool>({true, false, true, false}));
    EXPECT_TRUE(mouse->messages.empty()) << "the panel says it, no message box";
}

TEST_F(WindowRecordingTest, TheGrabShowsNoFocusNotice) {
    startWithFake();
    bool noticed = false;
    // Remembers a notice shown at any moment; a call with false alone does not fail the test.
    recording->setFocusOnlyNoticeHook([&](bool shown) { noticed = noticed || shown; });
    recording->toggle(-1);
    ASSERT_TRUE(recording->recording());
    recording->toggle(-1);
    EXPECT_FALSE(noticed);
}

}  // namespace
}  // namespace mdx::app
