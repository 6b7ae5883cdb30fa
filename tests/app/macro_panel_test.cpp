/*
 * Drives the macro page through a real window: tests click, type and choose menu items, then
 * compare the widgets with the macro store behind them. User actions go through the panel to the
 * editor and the store, and the list shows the result as event lines with delay lines between
 * them. Changes made directly in the store reach the widgets only when the panel is made to read
 * it again, by choosing another macro or entering the page. Later tests cover recording, the
 * notice under the list, and saving, exporting and importing macro files, including files that
 * cannot be read.
 */
#include "app/macro_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <memory>
#include <vector>

#include "app/editable_list.h"
#include "app/macro_transfer.h"
#include "app/skin/skin_fonts.h"
#include "app/window_fixture.h"
#include "input/capture_for_session.h"
#include "macro/key_codes.h"
#include "macro/macro_editor.h"
#include "macro/macro_file.h"
#include "support/hostile_paths.h"
#include "support/key_events.h"
#include "support/recording_notifier.h"
#include "support/temp_dir.h"

namespace mdx::app {
namespace {

constexpr std::uint8_t kKeyA = 4;
constexpr std::uint8_t kKeyB = 5;

MacroEvent press(std::uint8_t code, std::uint16_t delay = 30) {
    return {code, kActionPress, delay};
}
MacroEvent release(std::uint8_t code, std::uint16_t delay = 30) {
    return {code, kActionRelease, delay};
}

// Reads up to eventCount, so steps left in the slot beyond the count take no part in comparisons.
std::vector<MacroEvent> eventsOf(const MacroSlot& slot) {
    std::vector<MacroEvent> events;
    for (int k = 0; k < slot.eventCount; ++k) {
        events.push_back(eventAt(slot, k));
    }
    return events;
}

QStringList textsOf(const QListWidget& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) {
        texts << list.item(i)->text();
    }
    return texts;
}

QStringList linesOf(const MacroSlot& slot) {
    QStringList lines;
    for (const std::string& line : eventListLines(slot)) {
        lines << QString::fromStdString(line);
    }
    return lines;
}

// Presses and releases each character's key, as typing does.
void type(QWidget* to, const QString& text) {
    for (const QChar c : text) {
        // Qt's codes for letters and digits equal the upper-case character, so 'a' is sent as
        // Qt::Key_A (0x41) while the event's text stays 'a'.
        const int key = c.toUpper().unicode();
        test::sendKey(to, QEvent::KeyPress, key, {}, c);
        test::sendKey(to, QEvent::KeyRelease, key, {}, c);
    }
}

// Sends a key without text, for keys such as Return, Escape and Backspace that act by their code.
void hit(QWidget* to, int key) {
    test::sendKey(to, QEvent::KeyPress, key);
    test::sendKey(to, QEvent::KeyRelease, key);
}

// The panel on the window of a session without a mouse, in English, on the advanced page, with
// two macros of known steps: "keys" (A down, A up) and "mouse" (left down, B down, left up).
class MacroPanelTest : public WindowFixture {
  protected:
    std::unique_ptr<WindowRig> app;
    std::unique_ptr<MacroEditor> editor;
    // Not owned here: the window is its parent and deletes it.
    MacroPanel* panel = nullptr;
    // The selection passed at each call of the record hook.
    std::vector<int> recordCalls;

    void SetUp() override {
        WindowFixture::SetUp();
        setLanguage("1");
        app = rig(false);
        session().loadSettings();
        session().loadMacros();
        window().takeLanguageFromSession();
        window().applyLanguage();
        app->skin->loadPageLayouts();

        // Drops the macros loaded from the file, so that "keys" is certain to be slot 0 and
        // "mouse" slot 1.
        store().userMacroCount = 0;
        ASSERT_EQ(store().createMacro(u"keys"), CreateResult::Added);
        setSteps(0, {press(kKeyA), release(kKeyA)});
        ASSERT_EQ(store().createMacro(u"mouse"), CreateResult::Added);
        setSteps(1, {press(kLeftButtonCode, 50), press(kKeyB, 60), release(kLeftButtonCode)});
        store().currentMacro = 0;

        editor = std::make_unique<MacroEditor>(store(), window());
        panel = new MacroPanel(&window(), *editor, window().macroMenu(), app->skin->layouts(),
                               window().uiLanguage());
        panel->setRecordHook([this](int selection) { recordCalls.push_back(selection); });
        window().show();
        // Entering the page fills the widgets from the store, so the macros and currentMacro must
        // be set before this.
        panel->enterPage();
    }
    void TearDown() override {
        // The window goes first and takes the panel with it, while the editor the panel was given
        // still exists. Left to the destructor, the members would go in reverse order, the editor
        // before the window.
        app.reset();
        editor.reset();
    }

    Session& session() { return *app->session; }
    MainWindow& window() { return *app->window; }
    MacroStore& store() { return session().macros(); }
    EditableList& events() { return *panel->eventList(); }
    QListWidget& macros() { return *panel->macroList(); }
    // Returns a reference to the live slot. A test that compares before and after must copy it
    // into a MacroSlot first.
    const MacroSlot& slot(int index) { return store().userMacros[index]; }

    // Writes the steps into the store without telling the panel. To see them in the list, a test
    // chooses another macro and then this one, since setting the row that is already current
    // signals nothing. The count is stored in eight bits, so pass no more than 255 steps.
    void setSteps(int index, const std::vector<MacroEvent>& steps) {
        store().withSlots([&] {
            MacroSlot& target = store().userMacros[index];
            target.eventCount = static_cast<std::uint8_t>(steps.size());
            for (std::size_t k = 0; k < steps.size(); ++k) {
                setEventAt(target, static_cast<int>(k), steps[k]);
            }
        });
    }

    // The user picks a macro in the list.
    void chooseMacro(int row) { macros().setCurrentRow(row); }

    // Gives the global centre of a line. A line number at or past the count gives a point near the
    // bottom of the viewport instead, which lies below the last line as long as the lines do not
    // fill the list.
    QPoint lineCentre(int line) {
        const QRect rect = line < events().count() ? events().visualItemRect(events().item(line))
                                                   : QRect(0, events().viewport()->height() - 4, 10,
                                                           2);  // below the last line
        return events().viewport()->mapToGlobal(rect.center());
    }

    // Sends the click to the viewport, because that is the widget of a Qt item view that receives
    // mouse events. Another list's viewport may be given; without one the event list is meant.
    void rightClickAt(QPoint global, QWidget* viewport = nullptr) {
        viewport = viewport ? viewport : events().viewport();
        const QPointF local = viewport->mapFromGlobal(global);
        for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, local, QPointF(global), Qt::RightButton,
                              type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        }
    }
    void rightClickLine(int line) { rightClickAt(lineCentre(line)); }

    QMenu* contextMenu() { return window().macroMenu().popupMenu(); }

    // Chooses an item of the open context menu by the captions on its way, then closes it.
    void choose(const QStringList& path) {
        // Walks one menu level for each caption: the action found becomes the choice, and its
        // submenu is searched for the next caption. An action without a submenu gives null, so a
        // path that is too long fails at the next caption. A failed assertion here ends this
        // helper and not the calling test, which goes on to its own checks.
        QMenu* menu = contextMenu();
        ASSERT_TRUE(menu && menu->isVisible()) << "the context menu is not open";
        QAction* chosen = nullptr;
        for (const QString& caption : path) {
            ASSERT_TRUE(menu != nullptr) << caption.toStdString();
            chosen = nullptr;
            for (QAction* action : menu->actions()) {
                if (action->text() == caption) {
                    chosen = action;
                }
            }
            ASSERT_TRUE(chosen != nullptr) << caption.toStdString();
            menu = chosen->menu();
        }
        // Closed before the action runs, so the command works with no popup open, as after a real
        // choice.
        contextMenu()->hide();
        chosen->trigger();
    }

    // Does not promise an open editor: on an event line the command opens none, so callers check
    // inPlaceEdit() themselves.
    void modifyDelayOfLine(int line) {
        rightClickLine(line);
        choose({"Modify Delay"});
    }
};

TEST_F(MacroPanelTest, ControlsSitAtTheLayoutRectanglesInTheLanguageFontAndLeaveTheSkinBetween) {
    const skin::SkinLayouts& layouts = app->skin->layouts();
    struct Case {
        QWidget* control;
        skin::LayoutRect rect;
    };
    const Case cases[] = {
        {panel->repeatField(), layouts.repeatFieldRect},
        {panel->nameField(), layouts.nameFieldRect},
        {panel->macroList(), layouts.macroListRect},
        {panel->eventList(), layouts.eventListRect},
    };
    for (const Case& c : cases) {
        const QRect inWindow(c.control->mapTo(&window(), QPoint(0, 0)), c.control->size());
        // The layout's right and bottom lie just outside the rectangle, while QRect's corner
        // points belong to it, hence the - 1. With left 10 and right 110, the control covers
        // columns 10 to 109 and is 100 wide.
        EXPECT_EQ(inWindow, QRect(QPoint(c.rect.left, c.rect.top),
                                  QPoint(c.rect.right - 1, c.rect.bottom - 1)));
        EXPECT_EQ(c.control->font(), skin::englishFont());
        EXPECT_EQ(c.control->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::black));
        EXPECT_EQ(c.control->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::white));
        EXPECT_TRUE(c.control->isVisible());
    }
    // Between the macro list and the event list lies skin: a press there reaches the window.
    const QPoint gap((layouts.macroListRect.right + layouts.eventListRect.left) / 2,
                     layouts.macroListRect.top + 10);
    // Checked first, because the midpoint is a gap only if the two lists do not overlap.
    ASSERT_LT(layouts.macroListRect.right, layouts.eventListRect.left);
    // childAt() gives null where no visible child lies. A container widget spread over the whole
    // page would be found here and would take the presses meant for the skin.
    EXPECT_EQ(window().childAt(gap), nullptr);
    // childAt() returns the deepest child, which is the list's viewport, so its parent is
    // compared.
    EXPECT_EQ(window()
                  .childAt(QPoint(layouts.eventListRect.left + 5, layouts.eventListRect.top + 5))
                  ->parentWidget(),
              panel->eventList());

    panel->applySkin(layouts, UiLanguage::chinese());
    EXPECT_EQ(panel->eventList()->font(), skin::chineseFont());
    EXPECT_EQ(panel->uiLanguage(), UiLanguage::chinese());
    // Lines of the Chinese font do not touch: each row is higher than the font.
    chooseMacro(1);
    ASSERT_GT(events().count(), 1);
    // The cast gives both entries the same type, which the braced list needs for its type to be
    // deduced.
    for (QListWidget* list : {&macros(), static_cast<QListWidget*>(&events())}) {
        // Measures from the top of one row to the top of the next, so any spacing between rows is
        // included.
        const int row =
            list->visualItemRect(list->item(1)).top() - list->visualItemRect(list->item(0)).top();
        EXPECT_GT(row, list->fontMetrics().height());
    }

    panel->leavePage();
    EXPECT_FALSE(panel->eventList()->isVisible());
}

TEST_F(MacroPanelTest, SelectingAMacroShowsItsNameStepsAndCounters) {
    EXPECT_EQ(textsOf(macros()), QStringList({"keys", "mouse"}));
    EXPECT_EQ(macros().currentRow(), 0);
    EXPECT_EQ(panel->nameField()->text(), "keys");
    // Two events make three lines. The release also has a delay of 30, but no line shows it
    // because no event follows.
    EXPECT_EQ(textsOf(events()), QStringList({"[↓]A", "    30ms", "[↑]A"}));
    EXPECT_EQ(editor->keyDownCount, 1);
    EXPECT_EQ(editor->keyUpCount, 1);

    chooseMacro(1);
    EXPECT_EQ(store().currentMacro, 1);
    EXPECT_EQ(panel->nameField()->text(), "mouse");
    EXPECT_EQ(textsOf(events()), linesOf(slot(1)));
    // Mouse buttons count like keys: left down and B down make two, left up makes one.
    EXPECT_EQ(editor->keyDownCount, 2);
    EXPECT_EQ(editor->keyUpCount, 1);

    // A macro without events empties the list and the counters; the repeat field stays.
    store().toggleRepeat();
    store().setRepeatCount(7);
    chooseMacro(0);
    chooseMacro(1);
    ASSERT_EQ(panel->repeatField()->text(), "7");
    // Slot 0 is emptied while macro 1 is selected, so choosing it reads an empty macro. The field
    // still shows macro 1's count of 7 and stays enabled, although repeat was never switched on
    // for macro 0.
    setSteps(0, {});
    chooseMacro(0);
    EXPECT_EQ(events().count(), 0);
    EXPECT_EQ(editor->keyDownCount, 0);
    EXPECT_EQ(editor->keyUpCount, 0);
    EXPECT_EQ(panel->repeatField()->text(), "7");
    EXPECT_TRUE(panel->repeatField()->isEnabled());
}

TEST_F(MacroPanelTest, EnteringThePageAgainShowsTheStoreAsItIsThen) {
    // The page is left while the store changes behind the panel, and entering it again must read
    // everything afresh. The index 5 with three macros becomes 2, in the list and in the store as
    // well.
    panel->leavePage();
    ASSERT_EQ(store().createMacro(u"third"), CreateResult::Added);
    store().currentMacro = 5;  // past the last: the last is selected
    panel->enterPage();
    EXPECT_EQ(textsOf(macros()), QStringList({"keys", "mouse", "third"}));
    EXPECT_EQ(macros().currentRow(), 2);
    EXPECT_EQ(store().currentMacro, 2);
    EXPECT_EQ(panel->nameField()->text(), "third");
}

TEST_F(MacroPanelTest, NewMacroTakesTheNameFieldOrSelectsTheMacroOfThatName) {
    panel->nameField()->setText("burst");
    panel->createMacro();
    EXPECT_EQ(store().userMacroCount, 3);
    EXPECT_EQ(textsOf(macros()), QStringList({"keys", "mouse", "burst"}));
    EXPECT_EQ(macros().currentRow(), 2);
    EXPECT_EQ(events().count(), 0);
    EXPECT_EQ(slot(2).eventCount, 0);

    // An existing name selects that macro and leaves the event list as it was.
    panel->nameField()->setText("keys");
    panel->createMacro();
    EXPECT_EQ(store().userMacroCount, 3);
    EXPECT_EQ(macros().currentRow(), 0);
    EXPECT_EQ(store().currentMacro, 0);
    // Macro "keys" has two events, yet the list is still the empty one of "burst": this path moves
    // the selection without refilling the lines.
    EXPECT_EQ(events().count(), 0);

    // The field takes no more than a slot keeps.
    panel->nameField()->setText(QString(30, u'x'));
    EXPECT_EQ(panel->nameField()->text().size(), kMaxMacroNameLength);

    // Refused: an empty name, and a thirteenth macro.
    panel->nameField()->clear();
    panel->createMacro();
    EXPECT_EQ(store().userMacroCount, 3);
    for (int i = 3; i < kMaxUserMacros; ++i) {
        // Each name must be new, since a name that exists would select its macro and the count
        // would never reach the limit.
        panel->nameField()->setText(QString("m%1").arg(i));
        panel->createMacro();
    }
    ASSERT_EQ(store().userMacroCount, kMaxUserMacros);
    panel->nameField()->setText("one too many");
    panel->createMacro();
    EXPECT_EQ(store().userMacroCount, kMaxUserMacros);
    EXPECT_EQ(macros().count(), kMaxUserMacros);
}

TEST_F(MacroPanelTest, DeleteMacroRemovesTheSelectedOneAndShowsTheOneBefore) {
    chooseMacro(1);
    panel->deleteMacro();
    EXPECT_EQ(textsOf(macros()), QStringList({"keys"}));
    EXPECT_EQ(macros().currentRow(), 0);
    EXPECT_EQ(panel->nameField()->text(), "keys");
    EXPECT_EQ(textsOf(events()), linesOf(slot(0)));

    // Nothing while recording.
    editor->recording = 1;
    panel->deleteMacro();
    EXPECT_EQ(store().userMacroCount, 1);
    editor->recording = 0;

    // Repeat is switched on for the last macro, so the field must show the state of having no
    // macro, 1 and disabled, and not that of the deleted one.
    store().toggleRepeat();
    panel->deleteMacro();
    EXPECT_EQ(store().userMacroCount, 0);
    EXPECT_EQ(macros().count(), 0);
    EXPECT_EQ(panel->nameField()->text(), "");
    EXPECT_EQ(panel->repeatField()->text(), "1");
    EXPECT_FALSE(panel->repeatField()->isEnabled());
    EXPECT_EQ(events().count(), 0);

    panel->deleteMacro();  // an empty list: nothing
    EXPECT_EQ(store().userMacroCount, 0);
}

TEST_F(MacroPanelTest, ContextMenuInsertsMouseButtonStepsBeforeAndAfterTheClickedEvent) {
    chooseMacro(1);  // left down, B down, left up: lines 0, 2, 4 are its events
    struct Case {
        int line;
        QStringList path;
        int position;
        MacroEvent inserted;
    };
    const std::vector<Case> cases = {
        {2, {"Add Forward", "Right Button", "Up"}, 1, release(kRightButtonCode)},
        {3, {"Add Backward", "Mid Button", "Down"}, 2, press(kMiddleButtonCode)},  // delay line
        {0, {"Add Backward", "Left Button", "Down"}, 1, press(kLeftButtonCode)},
        {0, {"Add Forward", "Left Button", "Up"}, 0, release(kLeftButtonCode)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Taken from the slot as the previous rows left it, before the click, so the check also
        // covers the order of the events that were there.
        std::vector<MacroEvent> expected = eventsOf(slot(1));
        expected.insert(expected.begin() + c.position, c.inserted);
        rightClickLine(c.line);
        EXPECT_TRUE(contextMenu()->isVisible());
        choose(c.path);
        EXPECT_EQ(eventsOf(slot(1)), expected);
        EXPECT_EQ(textsOf(events()), linesOf(slot(1)));
        // The clicked line moved down with its event and stays selected.
        EXPECT_EQ(events().currentRow(), c.line + 2);
    }
    EXPECT_TRUE(app->messages.empty());
}

TEST_F(MacroPanelTest, AddBackwardIntoAnEmptyListInsertsTheFirstEvent) {
    setSteps(0, {});
    // Away and back, so that the list shows the emptied slot.
    chooseMacro(1);
    chooseMacro(0);
    ASSERT_EQ(events().count(), 0);
    // With no lines the click lands on the bare viewport. The menu opens there because the list is
    // empty; below the last line of a filled list it does not.
    rightClickLine(0);
    choose({"Add Backward", "Right Button", "Down"});
    EXPECT_EQ(eventsOf(slot(0)), std::vector<MacroEvent>{press(kRightButtonCode)});
    EXPECT_EQ(editor->selectedLine, 0);
    EXPECT_EQ(events().currentRow(), 0);
}

TEST_F(MacroPanelTest, ContextMenuOpensOnlyOverTheLinesAndCommandsKeepToTheClickedMacro) {
    rightClickAt(lineCentre(events().count()));  // below the last line
    EXPECT_FALSE(contextMenu()->isVisible());
    // The click below the lines leaves no line selected, so a later command cannot act on a line
    // the user did not click.
    EXPECT_EQ(events().currentRow(), -1);

    editor->recording = 1;
    rightClickLine(0);
    EXPECT_FALSE(contextMenu()->isVisible());
    editor->recording = 0;

    // The right button on the macro list chooses no macro and opens no menu.
    QWidget* names = macros().viewport();
    // Aimed at row 1 while row 0 is current, so a right click that did select would show in the
    // checks below.
    rightClickAt(names->mapToGlobal(macros().visualItemRect(macros().item(1)).center()), names);
    EXPECT_EQ(macros().currentRow(), 0);
    EXPECT_EQ(store().currentMacro, 0);
    EXPECT_FALSE(contextMenu()->isVisible());

    // Without a selected macro the commands change nothing.
    {
        // With signals blocked the panel does not hear of the change: the list has no current row
        // while the store's current macro is untouched. The menu still opens, but Delete must find
        // no macro to work on.
        const QSignalBlocker quiet(macros());
        macros().setCurrentRow(-1);
    }
    rightClickLine(0);
    choose({"Delete"});
    EXPECT_EQ(slot(0).eventCount, 2);
}

TEST_F(MacroPanelTest, DeleteRemovesTheClickedEventAndSelectsTheLineTwoAbove) {
    chooseMacro(1);
    rightClickLine(2);
    choose({"Delete"});
    EXPECT_EQ(eventsOf(slot(1)),
              (std::vector<MacroEvent>{press(kLeftButtonCode, 50), release(kLeftButtonCode)}));
    EXPECT_EQ(events().currentRow(), 0);

    rightClickLine(0);
    choose({"Delete"});
    rightClickLine(0);
    choose({"Delete"});
    EXPECT_EQ(slot(1).eventCount, 0);
    EXPECT_EQ(events().count(), 0);
}

TEST_F(MacroPanelTest, ModifyDelayEditsTheDelayLineInPlace) {
    modifyDelayOfLine(1);
    InPlaceEdit* edit = events().inPlaceEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(events().editLine(), 1);
    EXPECT_EQ(edit->text(), "30");
    // The editor holds the bare number, without the indent and "ms" of the line, and selects it,
    // so the first typed digit replaces the old value.
    EXPECT_EQ(edit->selectedText(), "30");
    EXPECT_TRUE(edit->geometry().contains(events().visualItemRect(events().item(1))));

    type(edit, "120");
    // Return stores the value and ends the editing. From here on the list reports no editor, so
    // the edit pointer is not used again.
    hit(edit, Qt::Key_Return);
    EXPECT_EQ(events().inPlaceEdit(), nullptr);
    EXPECT_EQ(events().editLine(), -1);
    EXPECT_EQ(slot(0).delays[0], 120);
    EXPECT_EQ(events().item(1)->text(), "    120ms");
    EXPECT_EQ(events().currentRow(), 1);
}

TEST_F(MacroPanelTest, EscapeKeepsTheOldDelay) {
    modifyDelayOfLine(1);
    InPlaceEdit* edit = events().inPlaceEdit();
    ASSERT_NE(edit, nullptr);
    // 999 would be a valid delay, so it is Escape alone that keeps it out of the slot.
    type(edit, "999");
    hit(edit, Qt::Key_Escape);
    EXPECT_EQ(events().inPlaceEdit(), nullptr);
    EXPECT_EQ(slot(0).delays[0], 30);
    EXPECT_EQ(events().item(1)->text(), "    30ms");
    // The window is still there: neither key closed or hid it.
    EXPECT_TRUE(window().isVisible());
}

TEST_F(MacroPanelTest, TheDelayEditorTakesOnlyDigitsUpTo65535) {
    struct Case {
        const char* typed;
        const char* shown;
        std::uint16_t stored;
    };
    // Characters are judged one by one as they are typed. For 70000 the first four give 7000, and
    // the last 0 is refused because 70000 is above 65535. In the same way 655350 stops at 65535.
    // An empty field is stored as 0.
    const Case cases[] = {
        {"1a2", "12", 12},
        {"-5", "5", 5},
        {"4 0", "40", 40},
        {"70000", "7000", 7000},
        {"65535", "65535", 65535},
        {"655350", "65535", 65535},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        modifyDelayOfLine(1);
        InPlaceEdit* edit = events().inPlaceEdit();
        ASSERT_NE(edit, nullptr);
        // Deletes the selected old number. The row that types nothing needs this, or the editor
        // would still hold the delay of the round before.
        hit(edit, Qt::Key_Backspace);
        type(edit, c.typed);
        EXPECT_EQ(edit->text(), c.shown);
        hit(edit, Qt::Key_Enter);
        EXPECT_EQ(slot(0).delays[0], c.stored);
    }
}

TEST_F(MacroPanelTest, ModifyDelayOnAKeyLineOpensNothing) {
    for (const int line : {0, 2}) {
        modifyDelayOfLine(line);
        EXPECT_EQ(events().inPlaceEdit(), nullptr);
    }
    EXPECT_EQ(slot(0).delays[0], 30);
}

TEST_F(MacroPanelTest, LeavingTheEditorOrThePageKeepsTheTypedDelay) {
    // Qt gives the keyboard focus to a widget only in the active window. Without this the editor
    // would have no focus to lose, and moving to the name field would not end the editing.
    window().activateWindow();
    QApplication::processEvents();
    modifyDelayOfLine(1);
    InPlaceEdit* edit = events().inPlaceEdit();
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), edit);
    type(edit, "75");
    panel->nameField()->setFocus();
    EXPECT_EQ(events().inPlaceEdit(), nullptr);
    EXPECT_EQ(slot(0).delays[0], 75);

    modifyDelayOfLine(1);
    type(events().inPlaceEdit(), "80");
    // Here nothing is pressed and no other field is chosen: leaving the page itself must store the
    // 80.
    panel->leavePage();
    EXPECT_EQ(slot(0).delays[0], 80);
}

TEST_F(MacroPanelTest, ScrollingOrResizingTheListKeepsTheTypedDelay) {
    // Forty events make 79 lines, enough to give the list something to scroll.
    setSteps(0, std::vector<MacroEvent>(40, press(kKeyA)));
    chooseMacro(1);
    chooseMacro(0);
    events().verticalScrollBar()->setValue(0);

    modifyDelayOfLine(1);
    ASSERT_NE(events().inPlaceEdit(), nullptr);
    type(events().inPlaceEdit(), "55");
    // Scrolling would leave the editor over the wrong line, so the list closes it and stores what
    // was typed.
    events().verticalScrollBar()->setValue(5);
    EXPECT_EQ(events().inPlaceEdit(), nullptr);
    EXPECT_EQ(slot(0).delays[0], 55);

    events().verticalScrollBar()->setValue(0);
    modifyDelayOfLine(1);
    ASSERT_NE(events().inPlaceEdit(), nullptr);
    type(events().inPlaceEdit(), "66");
    // A change of size closes the editor in the same way as scrolling; ten pixels are enough.
    events().resize(events().width(), events().height() - 10);
    EXPECT_EQ(events().inPlaceEdit(), nullptr);
    EXPECT_EQ(slot(0).delays[0], 66);
}

TEST_F(MacroPanelTest, AnInsertIntoAFullMacroSaysOverflowAndChangesNothing) {
    struct Case {
        int events;
        bool inserted;
    };
    // The two sides of the limit: with one place free the insert fills it, and with none it is
    // refused as a whole.
    for (const Case c : {Case{kMaxEditorEvents - 1, true}, Case{kMaxEditorEvents, false}}) {
        SCOPED_TRACE(c.events);
        app->messages.clear();
        setSteps(0, std::vector<MacroEvent>(c.events, press(kKeyA)));
        chooseMacro(1);
        chooseMacro(0);
        // A copy, since slot() refers to the live slot and would compare equal to itself.
        const MacroSlot before = slot(0);
        rightClickLine(0);
        choose({"Add Forward", "Left Button", "Down"});
        if (c.inserted) {
            EXPECT_EQ(slot(0).eventCount, kMaxEditorEvents);
            EXPECT_TRUE(app->messages.empty());
        } else {
            EXPECT_TRUE(sameBytes(slot(0), before));
            EXPECT_EQ(app->messages, std::vector<QString>{"Overflow!!!"});
        }
        // The list agrees with the slot in both cases: n events and the n - 1 delays between them.
        EXPECT_EQ(events().count(), 2 * slot(0).eventCount - 1);
    }
}

TEST_F(MacroPanelTest, RepeatToggleShowsTheCountAndSaveKeepsItWithin1To65535) {
    EXPECT_EQ(panel->repeatField()->text(), "1");
    EXPECT_FALSE(panel->repeatField()->isEnabled());
    panel->toggleRepeat();
    EXPECT_EQ(slot(0).repeatEnabled, 1);
    EXPECT_TRUE(panel->repeatField()->isEnabled());

    struct Case {
        const char* typed;
        const char* shown;  // after typing
        const char* saved;  // after save
        int count;
    };
    // Typing and saving apply different rules. While typing, 0 and an empty field are allowed,
    // since the user may not have finished; saving turns both into 1. The upper limit already
    // holds while typing, so 70000 stops at 7000.
    const Case cases[] = {
        {"25", "25", "25", 25},
        {"0", "0", "1", 1},
        {"", "", "1", 1},
        {"7x", "7", "7", 7},
        {"65535", "65535", "65535", 65535},
        {"70000", "7000", "7000", 7000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Clears the count of the round before, which the save wrote back into the field.
        panel->repeatField()->selectAll();
        hit(panel->repeatField(), Qt::Key_Backspace);
        type(panel->repeatField(), c.typed);
        EXPECT_EQ(panel->repeatField()->text(), c.shown);
        // Saving is what carries the field into repeatCount, so the slot is checked after it and
        // not after typing.
        ASSERT_TRUE(panel->saveMacros());
        EXPECT_EQ(panel->repeatField()->text(), c.saved);
        EXPECT_EQ(slot(0).repeatCount, c.count);
    }

    panel->toggleRepeat();
    EXPECT_EQ(slot(0).repeatEnabled, 0);
    EXPECT_EQ(panel->repeatField()->text(), "1");
    EXPECT_FALSE(panel->repeatField()->isEnabled());
    // Switching repeat off shows 1 in the disabled field, but the slot keeps 7000, the count of
    // the last row.
    EXPECT_EQ(slot(0).repeatCount, 7000);
}

TEST_F(MacroPanelTest, SaveWritesTheEditedMacrosThatReloadTheSame) {
    chooseMacro(1);
    rightClickLine(0);
    choose({"Add Backward", "Mid Button", "Up"});
    modifyDelayOfLine(1);
    type(events().inPlaceEdit(), "250");
    hit(events().inPlaceEdit(), Qt::Key_Return);
    panel->toggleRepeat();
    // Sets the text of the field alone; the slot receives the 3 when the macros are saved.
    panel->repeatField()->setText("3");
    ASSERT_TRUE(panel->saveMacros());

    // A separate store reads the file back, so nothing still held in the session can hide a value
    // that was not written.
    MacroStore reloaded;
    test::RecordingNotifier notifier;
    loadMacroFile(reloaded, store().macroFilePath, MacroTable::User, UiLanguage::english(),
                  notifier);
    EXPECT_TRUE(notifier.messages.empty());
    ASSERT_EQ(reloaded.userMacroCount, 2);
    for (int i = 0; i < 2; ++i) {
        // Whole slots are compared, which covers names, delays and repeat settings that no single
        // check names.
        EXPECT_TRUE(sameBytes(reloaded.userMacros[i], slot(i))) << i;
    }
    EXPECT_EQ(reloaded.userMacros[1].delays[0], 250);
    EXPECT_EQ(reloaded.userMacros[1].repeatCount, 3);
    EXPECT_EQ(eventAt(reloaded.userMacros[1], 1), release(kMiddleButtonCode));
}

TEST_F(MacroPanelTest, AFailedSaveIsShownToTheUser) {
    // The folder does not exist, so the file cannot be created and the save has to fail.
    store().macroFilePath = data / "missing-folder" / "Macro_EN.dat";
    const Status saved = panel->saveMacros();
    EXPECT_FALSE(saved);
    ASSERT_EQ(app->messages.size(), 1u);
    // The user sees the same text as the returned status, and sees it once.
    EXPECT_EQ(app->messages[0].toStdString(), saved.message());
}

TEST_F(MacroPanelTest, EditingNeverTouchesTheConstantMacrosOrTheBlankSlot) {
    const auto constants = store().constMacros;
    const MacroSlot blank = slot(kUserSlotCount - 1);
    // Starts at 2 because the fixture already made two macros; the loop fills the remaining
    // places.
    for (int i = 2; i < kMaxUserMacros; ++i) {
        panel->nameField()->setText(QString("m%1").arg(i));
        panel->createMacro();
    }
    // The edits work on the last user macro, the one closest to the end of the slots, where
    // writing or deleting one place too far would do damage.
    chooseMacro(kMaxUserMacros - 1);
    rightClickLine(0);
    choose({"Add Backward", "Left Button", "Down"});
    rightClickLine(0);
    choose({"Add Backward", "Left Button", "Up"});
    modifyDelayOfLine(1);
    type(events().inPlaceEdit(), "9");
    hit(events().inPlaceEdit(), Qt::Key_Return);
    rightClickLine(0);
    choose({"Delete"});
    panel->toggleRepeat();
    ASSERT_TRUE(panel->saveMacros());
    panel->deleteMacro();

    for (int i = 0; i < kConstSlotCount; ++i) {
        EXPECT_TRUE(sameBytes(store().constMacros[i], constants[i])) << i;
    }
    EXPECT_TRUE(sameBytes(slot(kUserSlotCount - 1), blank));
}

TEST_F(MacroPanelTest, RecordRunsTheHookAndStepsAppearAsTheyAreStored) {
    chooseMacro(1);
    // Replaces the fixture's hook with one that puts the editor into the state recording starts
    // from: the flag set, no lines, counters at zero and the selected slot empty.
    panel->setRecordHook([this](int selection) {
        recordCalls.push_back(selection);
        // What the recorder does at its start.
        editor->recording = 1;
        editor->eventLines.clear();
        editor->keyDownCount = editor->keyUpCount = 0;
        setSteps(selection, {});
    });
    panel->record();
    EXPECT_EQ(recordCalls, std::vector<int>{1});
    EXPECT_EQ(events().count(), 0);

    int counterChanges = 0;
    QObject::connect(panel, &MacroPanel::countersChanged, [&] { ++counterChanges; });
    const std::vector<MacroEvent> steps = {press(kKeyA, 120), press(kKeyB, 40), release(kKeyB)};
    for (int k = 0; k < static_cast<int>(steps.size()); ++k) {
        // The order of a recorded step: it is stored in the slot first, then appendEventLines()
        // makes the lines for event k from it, then the panel shows them.
        setSteps(1, std::vector<MacroEvent>(steps.begin(), steps.begin() + k + 1));
        editor->appendEventLines(1, k);
        panel->showEditorState();
        // Shown twice without a new step in between. The second call must add no line and signal
        // no counter change.
        panel->showEditorState();
        // After event k there are k + 1 events and k delays: 1, 3 and then 5 lines.
        EXPECT_EQ(events().count(), 2 * k + 1);
        EXPECT_EQ(events().currentRow(), 2 * k);  // the last line, while recording
        EXPECT_EQ(counterChanges, k + 1) << "once for each new count, not for each showing";
    }
    EXPECT_EQ(textsOf(events()), linesOf(slot(1)));
    EXPECT_EQ(editor->keyDownCount, 2);
    EXPECT_EQ(editor->keyUpCount, 1);
}

TEST_F(MacroPanelTest, TheFocusOnlyNoticeSitsUnderTheLinesInTheInterfaceLanguage) {
    chooseMacro(1);
    // Measured before the notice appears, to check at the end that hiding it gives the lines their
    // full height back.
    const int fullHeight = events().viewport()->height();
    panel->showFocusOnlyNotice(true);
    EXPECT_EQ(events().footer().toStdString(), focusOnlyCaptureNotice(UiLanguage::english()));
    const auto* footer = events().findChild<QLabel*>();
    ASSERT_TRUE(footer != nullptr && footer->isVisible());
    EXPECT_GT(footer->height(), 0);
    // Brings the viewport into the list's own coordinates, those of the footer's geometry, so that
    // the two can be compared.
    const QRect lines(events().viewport()->mapTo(&events(), QPoint(0, 0)),
                      events().viewport()->size());
    EXPECT_LE(lines.bottom(), footer->geometry().top()) << "the notice hides no line";
    // QRect's bottom is the last row inside it, so a footer that reaches the lower edge ends at
    // height - 1.
    EXPECT_EQ(footer->geometry().bottom(), events().height() - 1);

    // The language changes while the notice is up, so its text must be renewed and not merely
    // chosen when it is first shown.
    panel->applySkin(app->skin->layouts(), UiLanguage::chinese());
    EXPECT_EQ(events().footer().toStdString(), focusOnlyCaptureNotice(UiLanguage::chinese()));

    panel->showFocusOnlyNotice(false);
    EXPECT_TRUE(events().footer().isEmpty());
    EXPECT_FALSE(footer->isVisible());
    EXPECT_EQ(events().viewport()->height(), fullHeight);
}

// Macro files from the window, through a chooser that answers one file (or cancels).
class MacroTransferTest : public MacroPanelTest {
  protected:
    // Builds a chooser that opens no dialog and answers with the given file. The file is captured
    // by value, but asked is a pointer, so the vector must outlive the returned object. Each
    // request is appended to it for the test to inspect, and the owner must be null or a top-level
    // window.
    FileDialogs answering(const fs::path& file, std::vector<FileDialogRequest>* asked = nullptr) {
        return FileDialogs(data, [file, asked](QWidget* owner, const FileDialogRequest& r) {
            EXPECT_TRUE(owner == nullptr || owner->isWindow());
            if (asked) {
                asked->push_back(r);
            }
            return QString::fromStdString(file.string());
        });
    }
};

TEST_F(MacroTransferTest, ExportThenImportGivesBackTheMacrosAndRefillsTheList) {
    std::vector<FileDialogRequest> asked;
    // Given without an extension; the export adds ".dat", as the file checked below shows.
    const fs::path file = data / "mine";
    ASSERT_TRUE(exportMacrosFromWindow(&window(), session(), answering(file, &asked)));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].filter, "All Files(*.dat)");
    EXPECT_EQ(asked[0].mode, FileDialogMode::Save);
    ASSERT_TRUE(fs::exists(data / "mine.dat"));
    // Copies of both slots, because the deletion and the new macro below change them.
    const MacroSlot first = slot(0);
    const MacroSlot second = slot(1);

    // Makes the store differ from the file: "keys" goes and "other" comes, leaving "mouse" and
    // "other". An import that did nothing would then fail the checks.
    panel->deleteMacro();
    panel->nameField()->setText("other");
    panel->createMacro();
    const fs::path languageFile = store().macroFilePath;
    // Read before the import, to show that importing changes the macros in memory and leaves the
    // language's own file alone.
    const std::string languageBytes = test::readFile(languageFile);

    ASSERT_TRUE(importMacrosFromWindow(*panel, session(), answering(data / "mine.dat", &asked)));
    EXPECT_EQ(asked.back().mode, FileDialogMode::Open);
    EXPECT_EQ(asked.back().filter, "All Files(*.dat)");
    EXPECT_EQ(textsOf(macros()), QStringList({"keys", "mouse"}));
    EXPECT_TRUE(sameBytes(slot(0), first));
    EXPECT_TRUE(sameBytes(slot(1), second));
    EXPECT_EQ(textsOf(events()), linesOf(slot(store().currentMacro)));
    // The language's macro file waits for the save button.
    EXPECT_EQ(store().macroFilePath, languageFile);
    EXPECT_EQ(test::readFile(languageFile), languageBytes);
}

TEST_F(MacroTransferTest, CancelChangesNothingAndProblemsAreSaid) {
    EXPECT_FALSE(importMacrosFromWindow(*panel, session(), answering("")));
    EXPECT_FALSE(exportMacrosFromWindow(&window(), session(), answering("")));
    EXPECT_EQ(store().userMacroCount, 2);
    EXPECT_TRUE(app->messages.empty());

    // The folder "no" does not exist, so the export fails at writing and must say so once.
    EXPECT_FALSE(exportMacrosFromWindow(&window(), session(), answering(data / "no" / "x.dat")));
    EXPECT_EQ(app->messages.size(), 1u);

    // A file that is not there, or holds no macro table: said, and the macros stay, so a save
    // cannot write an empty set over the user's.
    test::writeFile(data / "profile.ini", "[Config7]\r\nK0=1\r\n");
    // One name has no file behind it; the other is a readable file with a profile section and no
    // macro table. Both must be refused before the store changes, and the message must name the
    // file.
    for (const char* name : {"gone.dat", "profile.ini"}) {
        SCOPED_TRACE(name);
        app->messages.clear();
        EXPECT_FALSE(importMacrosFromWindow(*panel, session(), answering(data / name)));
        ASSERT_EQ(app->messages.size(), 1u);
        EXPECT_NE(app->messages[0].toStdString().find(name), std::string::npos);
        EXPECT_EQ(store().userMacroCount, 2);
        EXPECT_EQ(macros().count(), 2);
    }
}

// A macro file that is there but cannot be read: the window says so when it loads, and neither
// the save button nor an export writes the empty set that stands for it. An unreadable file to
// import leaves the macros as they are.
TEST_F(MacroTransferTest, AMacroFileThatCannotBeReadIsSaidAndNotSavedOver) {
    const fs::path languageFile = store().macroFilePath;
    // A folder in the macro file's place: the path exists, so this is not the same as a missing
    // file, but it cannot be read as one.
    test::makeHostile(languageFile, test::HostilePath::Folder);
    app->messages.clear();
    session().loadMacros();
    ASSERT_EQ(app->messages.size(), 1u);
    const std::string said = app->messages[0].toStdString();
    EXPECT_TRUE(said.starts_with(languageFile.string())) << said;
    EXPECT_NE(said.find("is a folder"), std::string::npos) << said;

    // Loading failed, so the store holds no real macros. Save and export both refuse, each with a
    // message of its own, which makes three with the one from loading; the save repeats the
    // loading message word for word.
    EXPECT_FALSE(panel->saveMacros());
    EXPECT_FALSE(exportMacrosFromWindow(&window(), session(), answering(data / "copy.dat")));
    EXPECT_EQ(app->messages.size(), 3u);
    EXPECT_EQ(app->messages[1].toStdString(), said);
    EXPECT_TRUE(fs::is_directory(languageFile));
    EXPECT_FALSE(fs::exists(data / "copy.dat"));

    fs::remove(languageFile);
    // A readable table with no macros. Loading it succeeds, which ends the refusal to save, as the
    // last check shows.
    test::writeFile(languageFile, "[Macros]\r\nmacroNum=0\r\n");
    session().loadMacros();
    store().createMacro(u"kept");
    const fs::path fifo = data / "fifo.dat";
    // Opening a pipe for reading normally waits until something writes to it, so the import has to
    // reject it by its file type or the window would hang.
    test::makeHostile(fifo, test::HostilePath::Fifo);
    EXPECT_FALSE(importMacrosFromWindow(*panel, session(), answering(fifo)));
    EXPECT_NE(app->messages.back().toStdString().find("is not a regular file"), std::string::npos)
        << app->messages.back().toStdString();
    EXPECT_EQ(store().userMacroCount, 1);
    // The failed import concerned another file, so the language's own macros can still be saved.
    EXPECT_TRUE(panel->saveMacros());
}

}  // namespace
}  // namespace mdx::app
