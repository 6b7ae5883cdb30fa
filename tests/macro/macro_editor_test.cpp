/*
 * Drives the macro editor without a window: the tests fill a slot of the store, call the editor as
 * the event list and its menu would, then read back the slot and the editor's public fields. An
 * event takes a key line and a delay line, but the last event's delay is not shown, so n events
 * give 2n - 1 lines and line L belongs to event L / 2. A menu action starts with rightClick, which
 * sets the line, event and macro that runMenuCommand then works on. A delay edit takes one more
 * step, delayEditEnded, which stores the typed text.
 */
#include "macro/macro_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "macro/key_codes.h"
#include "support/recording_notifier.h"

namespace mdx {
namespace {

using Lines = std::vector<std::string>;

class MacroEditorTest : public ::testing::Test {
  protected:
    // Macro 0 with the given events, selected on the panel and shown in the event list.
    void showMacro(const std::vector<MacroEvent>& events) {
        // A second call in the same test creates another macro but still rewrites slot 0, so the
        // tests can go on using index 0.
        store.createMacro(u"test");
        MacroSlot& slot = store.userMacros[0];
        slot.eventCount = static_cast<std::uint8_t>(events.size());
        for (std::size_t k = 0; k < events.size(); ++k) {
            setEventAt(slot, static_cast<int>(k), events[k]);
        }
        // The slot was filled behind the editor's back, so its lines and counts are out of date
        // until this refill.
        editor.refillEventList(0);
    }
    // The event of slot 0 at k.
    MacroEvent event(int k) const { return eventAt(store.userMacros[0], k); }

    // The store and the notifier are declared before the editor that is built on them, so they
    // exist first and are destroyed last.
    MacroStore store;
    test::RecordingNotifier notifier;
    MacroEditor editor{store, notifier};
};

// The three delays differ, so comparing whole events shows that a moved event took its delay
// along.
const MacroEvent kADown{4, kActionPress, 30};
const MacroEvent kAUp{4, kActionRelease, 40};
const MacroEvent kBDown{5, kActionPress, 50};

TEST_F(MacroEditorTest, EventListShowsKeyAndDelayLines) {
    showMacro({kADown, kAUp});
    EXPECT_EQ(editor.eventLines, (Lines{"[↓]A", "    30ms", "[↑]A"}));
    EXPECT_EQ(editor.keyDownCount, 1);
    EXPECT_EQ(editor.keyUpCount, 1);
    EXPECT_GT(notifier.repaints, 0);

    showMacro({});
    EXPECT_TRUE(editor.eventLines.empty());
    EXPECT_EQ(editor.keyDownCount, 0);
    EXPECT_EQ(editor.keyUpCount, 0);
}

TEST_F(MacroEditorTest, RepeatFieldFollowsTheMacroWithEvents) {
    store.createMacro(u"a");
    store.userMacros[0].repeatEnabled = 1;
    store.userMacros[0].repeatCount = 25;
    store.userMacros[0].eventCount = 1;
    store.createMacro(u"b");  // no events
    store.userMacros[1].repeatEnabled = 2;
    store.userMacros[1].eventCount = 0;

    editor.refillEventList(0);
    EXPECT_EQ(editor.repeatFieldText, "25");
    EXPECT_TRUE(editor.repeatFieldEnabled);
    // Macro 1 has no events yet, so the text still comes from macro 0.
    editor.refillEventList(1);  // a macro with no events leaves the field as it was
    EXPECT_EQ(editor.repeatFieldText, "25");
    store.userMacros[1].eventCount = 1;
    editor.refillEventList(1);  // repeat counts as on only for 1
    EXPECT_EQ(editor.repeatFieldText, "1");
    EXPECT_FALSE(editor.repeatFieldEnabled);
}

TEST_F(MacroEditorTest, InsertMovesLaterEventsUp) {
    showMacro({kADown, kAUp, kBDown});
    editor.selectedLine = 0;
    ASSERT_TRUE(editor.insertEvent(0, 1, kRightButtonCode, kActionPress));
    EXPECT_EQ(store.userMacros[0].eventCount, 4);
    EXPECT_EQ(event(0), kADown);
    EXPECT_EQ(event(1), (MacroEvent{kRightButtonCode, kActionPress, 30}));
    EXPECT_EQ(event(2), kAUp);
    EXPECT_EQ(event(3), kBDown);
    // An insert moves the selection two lines down, the key line and delay line it adds.
    EXPECT_EQ(editor.selectedLine, 2);

    // A position past the end appends.
    ASSERT_TRUE(editor.insertEvent(0, 99, kLeftButtonCode, kActionRelease));
    // A new event gets a delay of 30 whatever stands beside it: here the event before it is kBDown
    // with 50. With four events present, position 99 becomes index 4.
    EXPECT_EQ(event(4), (MacroEvent{kLeftButtonCode, kActionRelease, 30}));
}

TEST_F(MacroEditorTest, InsertStopsAt254Events) {
    showMacro({});
    for (int i = 0; i < kMaxEditorEvents; ++i) {
        ASSERT_TRUE(editor.insertEvent(0, 0, kLeftButtonCode, kActionPress));
    }
    // A copy of the whole slot, so a refused insert that had already shifted events would show up
    // even with the count unchanged.
    const MacroSlot before = store.userMacros[0];
    const int selectedLine = editor.selectedLine;
    EXPECT_FALSE(editor.insertEvent(0, 0, kLeftButtonCode, kActionPress));
    EXPECT_EQ(notifier.messages, (std::vector<std::string>{"Overflow!!!"}));
    EXPECT_TRUE(sameBytes(store.userMacros[0], before));
    EXPECT_EQ(editor.selectedLine, selectedLine);

    store.userMacros[0].eventCount = 255;  // a full slot from a file
    // The count is already above the editor's limit, so a test for equality with 254 would let
    // this through, and one more would wrap an eight-bit count to 0.
    EXPECT_FALSE(editor.insertEvent(0, 0, kLeftButtonCode, kActionPress));
    EXPECT_EQ(store.userMacros[0].eventCount, 255);
}

TEST_F(MacroEditorTest, DeleteMovesLaterEventsDownAndLeavesTheLastStale) {
    showMacro({kADown, kAUp, kBDown});
    editor.deleteEvent(0, 0);
    EXPECT_EQ(store.userMacros[0].eventCount, 2);
    EXPECT_EQ(event(0), kAUp);
    EXPECT_EQ(event(1), kBDown);
    // Events 1 and 2 were copied down one place and nothing cleared the old end. Only eventCount
    // tells which events are valid.
    EXPECT_EQ(event(2), kBDown);  // stale

    editor.deleteEvent(0, 1);  // the last one: only the count drops
    EXPECT_EQ(store.userMacros[0].eventCount, 1);
    EXPECT_EQ(event(1), kBDown);
    editor.deleteEvent(0, 0);
    // Deleting from an empty macro must leave the count at 0; an eight-bit count would otherwise
    // wrap to 255.
    editor.deleteEvent(0, 0);
    EXPECT_EQ(store.userMacros[0].eventCount, 0);
}

TEST_F(MacroEditorTest, SlotTwelveAndOutsideIndexesAreNeverEdited) {
    // Slots 0 to 11 are editable. Slot 12 exists in the store, so an edit there would go unnoticed
    // without the byte comparison below.
    for (int index : {-1, 12, 13}) {
        EXPECT_FALSE(editor.insertEvent(index, 0, kLeftButtonCode, kActionPress));
        editor.deleteEvent(index, 0);
    }
    EXPECT_TRUE(sameBytes(store.userMacros[12], MacroSlot{}));
}

TEST(EditorMenu, EveryCommandOfTheEventListMenu) {
    struct Case {
        MenuCommand id;
        EditorCommand command;
        std::uint8_t code;
        std::uint8_t action;
    };
    using enum MenuCommand;
    const Case cases[] = {
        {BeforeLeftDown, EditorCommand::InsertBefore, 240, 1},
        {BeforeLeftUp, EditorCommand::InsertBefore, 240, 2},
        {BeforeRightDown, EditorCommand::InsertBefore, 241, 1},
        {BeforeRightUp, EditorCommand::InsertBefore, 241, 2},
        {BeforeMiddleDown, EditorCommand::InsertBefore, 242, 1},
        {BeforeMiddleUp, EditorCommand::InsertBefore, 242, 2},
        {AfterLeftDown, EditorCommand::InsertAfter, 240, 1},
        {AfterLeftUp, EditorCommand::InsertAfter, 240, 2},
        {AfterRightDown, EditorCommand::InsertAfter, 241, 1},
        {AfterRightUp, EditorCommand::InsertAfter, 241, 2},
        {AfterMiddleDown, EditorCommand::InsertAfter, 242, 1},
        {AfterMiddleUp, EditorCommand::InsertAfter, 242, 2},
        {ModifyDelay, EditorCommand::ModifyDelay, 0, 0},
        {DeleteEvent, EditorCommand::DeleteEvent, 0, 0},
    };
    for (const Case& c : cases) {
        const auto item = editorMenuItem(c.id);
        SCOPED_TRACE(static_cast<int>(c.id));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->command, c.command);
        EXPECT_EQ(item->code, c.code);
        EXPECT_EQ(item->action, c.action);
    }
    // Separators, submenu openers and the tray's commands are not the editor's.
    for (MenuCommand id : {None, ShowWindow, ExitProgram}) {
        EXPECT_FALSE(editorMenuItem(id)) << static_cast<int>(id);
    }
}

TEST_F(MacroEditorTest, RightClickPicksLineEventAndMacro) {
    showMacro({kADown, kAUp, kBDown});  // 5 lines
    EXPECT_TRUE(editor.rightClick(3, true, 0));
    EXPECT_EQ(editor.selectedLine, 3);
    EXPECT_EQ(editor.selectedEvent, 1);
    EXPECT_EQ(editor.eventLineCount, 5);
    EXPECT_EQ(editor.editMacro, 0);

    EXPECT_FALSE(editor.rightClick(2, false, 0));  // outside the list
    EXPECT_FALSE(editor.rightClick(7, true, 15));  // below the last line
    EXPECT_EQ(editor.selectedEvent, 0);            // no selection
    EXPECT_EQ(editor.editMacro, 11);               // capped

    showMacro({});
    // With no lines there is nothing to hit, yet the menu must open or a first event could not be
    // inserted from it.
    EXPECT_TRUE(editor.rightClick(4, true, 0));  // an empty list always opens the menu
}

TEST_F(MacroEditorTest, InsertBeforeAndAfterFromTheMenu) {
    showMacro({kADown, kAUp, kBDown});
    editor.rightClick(2, true, 0);  // event 1
    editor.runMenuCommand(*editorMenuItem(MenuCommand::BeforeLeftDown));
    EXPECT_EQ(event(1), (MacroEvent{kLeftButtonCode, kActionPress, 30}));
    EXPECT_EQ(editor.selectedLine, 4);
    EXPECT_EQ(editor.eventLines.size(), 7u);

    editor.rightClick(2, true, 0);
    editor.runMenuCommand(
        *editorMenuItem(MenuCommand::AfterRightDown));  // after event 1: right button down
    EXPECT_EQ(event(2), (MacroEvent{kRightButtonCode, kActionPress, 30}));
    EXPECT_EQ(event(3), kAUp);
}

TEST_F(MacroEditorTest, InsertAfterIntoAnEmptyListStartsAtLineZero) {
    showMacro({});
    editor.rightClick(5, true, 0);
    editor.runMenuCommand(*editorMenuItem(MenuCommand::AfterLeftDown));
    EXPECT_EQ(store.userMacros[0].eventCount, 1);
    EXPECT_EQ(event(0), (MacroEvent{kLeftButtonCode, kActionPress, 30}));
    EXPECT_EQ(editor.selectedLine, 0);
    EXPECT_EQ(editor.eventLines, Lines{"[↓]L-KEY"});
    EXPECT_EQ(editor.eventListSelection, 0);
}

TEST_F(MacroEditorTest, DeleteFromTheMenu) {
    showMacro({kADown, kAUp, kBDown});
    editor.rightClick(4, true, 0);  // event 2
    editor.runMenuCommand(*editorMenuItem(MenuCommand::DeleteEvent));
    EXPECT_EQ(store.userMacros[0].eventCount, 2);
    EXPECT_EQ(editor.selectedLine, 2);
    EXPECT_EQ(editor.eventLines, (Lines{"[↓]A", "    30ms", "[↑]A"}));

    showMacro({kADown});
    // Set after showMacro, whose refill writes the field for a macro with events. Deleting the
    // only event leaves the macro empty, and that refill must not touch the field.
    editor.repeatFieldText = "7";
    editor.rightClick(0, true, 0);
    editor.runMenuCommand(*editorMenuItem(MenuCommand::DeleteEvent));
    EXPECT_EQ(store.userMacros[0].eventCount, 0);
    EXPECT_TRUE(editor.eventLines.empty());
    EXPECT_EQ(editor.repeatFieldText, "7");  // unchanged
}

TEST_F(MacroEditorTest, MenuCommandsDoNothingWhileRecordingOrWithoutAMacro) {
    showMacro({kADown});
    // The macro index -1 stands for no macro; the line itself is valid, so the index alone stops
    // the command.
    editor.rightClick(0, true, -1);
    editor.runMenuCommand(*editorMenuItem(MenuCommand::BeforeLeftDown));
    EXPECT_EQ(store.userMacros[0].eventCount, 1);

    // Line and macro are valid this time, which leaves the recording flag as the only thing that
    // can block both commands.
    editor.rightClick(0, true, 0);
    editor.recording = 1;
    editor.runMenuCommand(*editorMenuItem(MenuCommand::BeforeLeftDown));
    editor.runMenuCommand(*editorMenuItem(MenuCommand::DeleteEvent));
    EXPECT_EQ(store.userMacros[0].eventCount, 1);
}

TEST_F(MacroEditorTest, ModifyDelayOnlyOnDelayLines) {
    showMacro({kADown, kAUp, kBDown});
    editor.rightClick(3, true, 0);
    // True means that an edit of the delay may start; nothing is stored until delayEditEnded gets
    // the text.
    EXPECT_TRUE(editor.runMenuCommand(*editorMenuItem(MenuCommand::ModifyDelay)));
    editor.delayEditEnded("120");
    EXPECT_EQ(event(1).delayMs, 120);
    EXPECT_EQ(editor.eventLines[3], "    120ms");

    editor.rightClick(2, true, 0);
    EXPECT_FALSE(editor.runMenuCommand(*editorMenuItem(MenuCommand::ModifyDelay)));
    showMacro({});
    editor.rightClick(1, true, 0);
    EXPECT_FALSE(editor.runMenuCommand(*editorMenuItem(MenuCommand::ModifyDelay)));
}

TEST_F(MacroEditorTest, EscapeStoresTheNumberTheLineShowed) {
    showMacro({kADown, kAUp});
    editor.rightClick(1, true, 0);
    // The unchanged line goes in with its leading spaces and its "ms", so the parser has to accept
    // the text that delayText writes.
    editor.delayEditEnded(editor.eventLines[1]);
    EXPECT_EQ(event(0).delayMs, 30);
    EXPECT_EQ(editor.eventLines[1], "    30ms");
}

TEST(DelayLine, ParsedAsTheLeadingNumberBeforeMs) {
    struct Case {
        std::string text;
        std::uint16_t delay;
    };
    // Values above 65535 keep their low sixteen bits, so 65536 gives 0 and 65537 gives 1. The
    // eleven-digit number is clamped before that, as its own low bits would give 59391. Negative
    // numbers become 0 instead of wrapping, which would turn -5 into 65531. Text with no number in
    // front, such as "ms12", also gives 0.
    const Case cases[] = {
        {"120", 120},  {"    45ms", 45},       {"77ms and more", 77}, {"abc", 0},     {"", 0},
        {"ms12", 0},   {"65535", 65535},       {"65536", 0},          {"65537ms", 1}, {"-5", 0},
        {"-70000", 0}, {"99999999999", 65535}, {" +300 ms", 300},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseDelayLine(c.text), c.delay) << c.text;
    }
}

}  // namespace
}  // namespace mdx
