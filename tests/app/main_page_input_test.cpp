/*
 * Drives a started window with synthetic Qt events and checks what each one changes: the profile
 * in memory, the files in the data directory, the feature reports in the log, and the regions
 * painted. The fixture turns an area of a layout into a move, a press and a release at its centre,
 * so the tests address the skin by area number. Several tests compare the log with the number of
 * reports sent at start, which shows whether an action reached the simulated mouse. Work that
 * finishes after the click returns has to be waited for, or pumped through the event loop, before
 * its result is checked.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPaintEvent>
#include <vector>

#include "app/macro_panel.h"
#include "app/window_fixture.h"
#include "device/simulated_mouse.h"
#include "ini/ini.h"
#include "macro/macro_file.h"
#include "macro/macro_panel_text.h"
#include "profile/profile_io.h"
#include "session/apply_profile.h"
#include "skin/colour_preview.h"
#include "skin/page_areas.h"
#include "support/patience.h"
#include "support/recording_notifier.h"

namespace mdx::app {
namespace {

using skin::Page;

// The started window of the simulated mouse, driven with real mouse events at the places of the
// layout files.
class MainPageInputTest : public StartedWindowFixture {
  protected:
    // The base class has to start the window first. The assertion then fixes the baseline that
    // later report counts build on; if it fails, googletest skips the test body.
    void SetUp() override {
        StartedWindowFixture::SetUp();
        ASSERT_EQ(featureReports(log).size(), test::kStartReports);
    }

    const skin::SkinLayouts& layouts() const { return skin->layouts(); }
    MouseProfile profile() const { return mouse->session->profiles().profile().get(); }
    // Loads from config.ini on each call, so it shows what has been stored, while profile() shows
    // what the session holds in memory. A test can therefore tell an edit from a saved edit.
    MouseProfile section(int number) const {
        return loadProfile(data / "config.ini", number, false, UiLanguage::english());
    }
    Page page() const { return skin->input().controller().currentPage(); }

    // Delivers one event synchronously: sendEvent() returns after the window has handled it. Qt's
    // buttons() includes the pressed button during a press but no longer during its release, so
    // only a press reports it as held.
    void send(QEvent::Type type, QPoint at, Qt::MouseButton button) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? button : Qt::NoButton;
        QMouseEvent event(type, at, window->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(window, &event);
    }
    // A left click in the middle of a layout area, with the move onto it first.
    void click(const skin::LayoutArea& area) {
        const QPoint at(area.x + area.width / 2, area.y + area.height / 2);
        send(QEvent::MouseMove, at, Qt::NoButton);
        send(QEvent::MouseButtonPress, at, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton);
    }
    // Tabs, apply, hide and the profile buttons belong to the main layout and are clicked through
    // here even while another page is current.
    void clickMain(int area) { click(layouts().mainLayout[area]); }
    void clickAdvanced(int area) { click(layouts().advancedLayout[area]); }
    void clickColour(int area) { click(layouts().colourLayout[area]); }
};

TEST_F(MainPageInputTest, ClicksEditOnlyTheProfileInMemoryUntilApplySendsIt) {
    // Both values are copies taken before the first click, so the later comparisons have an
    // untouched reference.
    const MouseProfile stored = section(1);
    const SimulatedMouseState sent = mouse->session->simulatedMouse()->state();

    clickMain(113);  // stage 3 to step 11
    clickMain(42);   // wheel reversed
    clickMain(47);   // stage 1 off
    clickMain(skin::kAdvancedTabArea);
    clickAdvanced(31);  // fire time up
    clickMain(skin::kColourTabArea);
    clickColour(3);  // LED off
    ASSERT_EQ(page(), Page::Colour);

    // Starting from the stored profile and comparing whole objects also catches a click that
    // changes a field it should leave alone.
    MouseProfile expected = stored;
    expected.dpiSet[3] = 11;
    expected.wheelStatus = 1;
    expected.dpiEnabled[1] = 0;
    expected.fireTime += 1;
    expected.ledStatus = 3;
    EXPECT_EQ(profile(), expected);
    EXPECT_EQ(featureReports(log).size(), test::kStartReports) << "nothing reached the mouse";
    EXPECT_EQ(mouse->session->simulatedMouse()->state(), sent);
    EXPECT_EQ(section(1), stored) << "nothing reached config.ini";

    clickMain(3);  // apply, from the colour page
    // The apply may still be running when the click returns; the log, the mouse state and the file
    // are checked only once it is done.
    mouse->session->waitForApplies();
    EXPECT_TRUE(mouse->messages.empty());
    EXPECT_EQ(featureReports(log).size(), test::kStartReports + test::kApplyReports);
    const SimulatedMouseState now = mouse->session->simulatedMouse()->state();
    // Bit n stands for stage n. With stages 0 to 3 on, the mask is 0b1111; switching stage 1 off
    // clears 0b0010 and leaves 0b1101.
    EXPECT_EQ(now.stageEnableMask, 0b1101);
    EXPECT_NE(now.wheel, sent.wheel);
    EXPECT_NE(now.stageDpiCode[3], sent.stageDpiCode[3]);
    // An apply writes the profile to two places: the section of the chosen profile, here 1, and
    // section 6, which keeps what was last applied.
    EXPECT_EQ(section(1), expected);
    EXPECT_EQ(section(6), expected);
    EXPECT_EQ(mouse->session->applied().appliedLedStatus.load(), 3);
}

// The program that stays when the mouse goes.
class KeepRunningInputTest : public MainPageInputTest {
  protected:
    // googletest runs the constructor before SetUp(), so the flag is already set when the window
    // is started.
    KeepRunningInputTest() { keepRunning = true; }
};

TEST_F(KeepRunningInputTest, ApplyWithoutTheMouseSaysThatNothingReachedIt) {
    clickMain(113);  // stage 3 to step 11
    mouse->session->simulatedMouse()->unplug();
    mouse->session->waitForApplies();  // the removal is handled there
    ASSERT_FALSE(mouse->session->hasMouse());

    clickMain(3);  // apply
    mouse->session->waitForApplies();
    // Each try pumps the event loop, because a message that arrives through Qt's queue would never
    // show up while the test merely waits.
    ASSERT_TRUE(test::waitUntil([&] {
        QApplication::processEvents();
        return !mouse->messages.empty();
    }));
    EXPECT_EQ(mouse->messages.back().toStdString(),
              "mdx-gmouse: " + storedWithoutMouseMessage(1, mouse->session->desktopSet()));
    EXPECT_EQ(featureReports(log).size(), test::kStartReports)
        << "the log holds only what the mouse took";
    EXPECT_EQ(section(1).dpiSet[3], 11) << "stored all the same";
}

// QRect::center() can lie one pixel before the point click() uses: for x 0 and width 10 it gives
// 4, while click() gives 5. Both are inside the area.
QRect rect(const skin::LayoutArea& area) {
    return QRect(area.x, area.y, area.width, area.height);
}

// Collects the regions the window paints.
class PaintRecorder : public QObject {
  public:
    // The union of the regions painted since the last take(), so several small paints add up to
    // one region that can be compared.
    QRegion painted;
    int paints = 0;

    // Lets the window paint what it has to, then hands over what it painted.
    QRegion take() {
        // Widget updates are merged and painted later from the event loop; without this call the
        // paint of the latest event would still be pending.
        QApplication::processEvents();
        const QRegion taken = painted;
        painted = QRegion();
        paints = 0;
        return taken;
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        // False passes the event on to the window. Returning true would swallow the paint, and the
        // window would not draw.
        return false;
    }
};

TEST_F(MainPageInputTest, AHoverRepaintsTheAreasItChangedNotTheWindow) {
    PaintRecorder recorder;
    const auto settle = [&] { return recorder.take(); };
    window->installEventFilter(&recorder);
    // Drains the paints still due from showing the window, so that the first hover is measured
    // alone.
    settle();
    const auto moveTo = [&](const skin::LayoutArea& area) {
        send(QEvent::MouseMove, rect(area).center(), Qt::NoButton);
    };
    const auto& main = layouts().mainLayout;

    moveTo(main[0]);
    EXPECT_EQ(settle(), QRegion(rect(main[0])));
    moveTo(main[26]);
    // Area 26 is highlighted together with its partner 26 + 90 = 116, and area 0 is painted once
    // more because it loses its highlight. The comparison is exact, so a larger repaint fails too.
    EXPECT_EQ(settle(), QRegion(rect(main[0])) + rect(main[26]) + rect(main[26 + 90]));
    moveTo(main[26]);
    settle();
    EXPECT_EQ(recorder.paints, 0) << "no change, no paint";

    // The pointer leaves (through a cut corner, or onto a menu or a dialog): the highlight goes.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window, &leave);
    EXPECT_EQ(settle(), QRegion(rect(main[26])) + rect(main[26 + 90]));
    EXPECT_EQ(skin->input().controller().hoverArea(), skin::kNoArea);
    QApplication::sendEvent(window, &leave);
    settle();
    EXPECT_EQ(recorder.paints, 0) << "nothing was hovered";
    moveTo(main[26]);
    // The leave has cleared the remembered hover area, so returning to the same area counts as a
    // change and paints both parts again.
    EXPECT_EQ(settle(), QRegion(rect(main[26])) + rect(main[26 + 90]));

    // A press paints the whole window, as far as its outline goes.
    send(QEvent::MouseButtonPress, rect(main[26]).center(), Qt::LeftButton);
    // An empty mask means the window has no special shape, and its full rectangle is expected;
    // otherwise painting is clipped to the mask.
    EXPECT_EQ(settle(), window->mask().isEmpty() ? QRegion(window->rect()) : window->mask());
    window->removeEventFilter(&recorder);
}

TEST_F(MainPageInputTest, ARecordedKeyRepaintsTheMacroStateAreasNotTheWindow) {
    // The window's own key events feed the recording, whatever desktop the test runs on.
    const QByteArray sessionType = qgetenv("XDG_SESSION_TYPE");
    // The variable has to be set before rig() builds the new window, and it is put back right
    // afterwards so that later tests see the old value.
    qputenv("XDG_SESSION_TYPE", "wayland");
    // Destroys the first window before the second is built. The fixture's window and skin pointers
    // are stale from here until they are set again below.
    mouse.reset();
    mouse = rig(true);
    qputenv("XDG_SESSION_TYPE", sessionType);
    window = mouse->window.get();
    skin = mouse->skin.get();
    ASSERT_TRUE(mouse->start());
    window->show();
    clickMain(skin::kAdvancedTabArea);
    ASSERT_TRUE(skin->macroPanel() != nullptr);
    skin->macroPanel()->record();
    ASSERT_TRUE(skin->recording().recording());

    PaintRecorder recorder;
    window->installEventFilter(&recorder);
    recorder.take();
    // The native scan code is 38: Linux key code 30 for A, plus the offset of 8 that XKB keycodes
    // carry.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 30 + 8, 0, 0, "a");
    QApplication::sendEvent(window, &key);
    // The step is shown from a queued call, then painted; nothing else follows.
    for (int round = 0; round < 3; ++round) {
        QApplication::processEvents();
    }
    // Read before take(), which sets the count back to zero.
    const int paints = recorder.paints;
    const QRegion painted = recorder.take();
    window->removeEventFilter(&recorder);
    skin->recording().stop();

    const auto area = [&](int index) { return rect(layouts().advancedLayout[index]); };
    EXPECT_EQ(paints, 1) << "one paint for the step and its counters";
    EXPECT_TRUE(painted.contains(area(kKeyDownCountArea))) << "the new count";
    const QRegion macroState = QRegion(area(kRecordArea)) + area(kRepeatArea) +
                               area(kKeyDownCountArea) + area(kKeyUpCountArea);
    // Takes the permitted areas and the macro panel away from what was painted; anything left over
    // was repainted without need. The areas are an upper limit: a key press need not touch the
    // key-up count.
    EXPECT_TRUE((painted - macroState - skin->macroPanel()->geometry()).isEmpty())
        << "nothing else of the skin";
}

TEST_F(MainPageInputTest, SaveWritesTheCurrentSectionAndSendsNothing) {
    // Area 66 puts stage 0 at step 0, and area 0 then saves the current profile, which is number 1
    // after the start.
    clickMain(66);
    clickMain(0);
    EXPECT_EQ(section(1).dpiSet[0], 0);
    EXPECT_EQ(featureReports(log).size(), test::kStartReports);
}

TEST_F(MainPageInputTest, AChosenProfileIsDroppedWhenTheWindowHidesWithoutApplying) {
    const MouseProfile applied = section(6);
    clickMain(6);  // profile 3
    EXPECT_EQ(mouse->session->profiles().currentConfig(), 3);
    EXPECT_EQ(profile(), section(3));
    // If both sections were equal, the checks below could not tell a dropped profile from a kept
    // one.
    ASSERT_NE(section(3), applied);

    clickMain(2);  // hide
    // Only the stage stays: the mouse may have switched it.
    MouseProfile expected = applied;
    // Hiding brings back the applied profile but keeps the stage of the chosen one, in memory and
    // in section 6 alike. The chosen number stays 3.
    expected.dpiLevel = section(3).dpiLevel;
    EXPECT_EQ(profile(), expected);
    EXPECT_EQ(section(6), expected);
    EXPECT_EQ(mouse->session->profiles().currentConfig(), 3);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->trayIcon().isAdded());
    EXPECT_EQ(featureReports(log).size(), test::kStartReports);
}

TEST_F(MainPageInputTest, ProfileButtonsWorkOnEveryPage) {
    clickMain(skin::kAdvancedTabArea);
    // The area of a profile button is its number plus 3: area 5 picks profile 2, and area 8 picks
    // profile 5.
    clickMain(5);
    EXPECT_EQ(mouse->session->profiles().currentConfig(), 2);
    clickMain(skin::kColourTabArea);
    clickMain(8);
    EXPECT_EQ(mouse->session->profiles().currentConfig(), 5);
    EXPECT_EQ(profile(), section(5));
    EXPECT_EQ(featureReports(log).size(), test::kStartReports);
}

TEST_F(MainPageInputTest, TheWarningComesBeforeTheMenuOfTheLastPrimaryClick) {
    std::vector<std::pair<int, QPoint>> menus;
    int warnings = 0;
    bool carryOn = false;
    // Stands in for the warning dialog, so nothing blocks the test; carryOn is captured by
    // reference and decides the answer at each click.
    skin->hooks().confirmWarning = [&](QPoint) {
        ++warnings;
        return carryOn;
    };
    skin->hooks().openFunctionMenu = [&](int button, QPoint at) { menus.emplace_back(button, at); };

    // Captions start at area 25, so area 25 belongs to button 0 and area 27 to button 2.
    clickMain(25);  // button 0 holds the only primary click
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(menus.empty()) << "cancelled";
    EXPECT_FALSE(skin->input().controller().menuOpen());

    carryOn = true;
    clickMain(25);
    EXPECT_EQ(warnings, 2);
    ASSERT_EQ(menus.size(), 1u);
    const skin::LayoutArea& caption = layouts().mainLayout[25];
    EXPECT_EQ(menus[0].first, 0);
    // The menu opens at the lower left corner of the caption, in screen coordinates.
    EXPECT_EQ(menus[0].second, window->mapToGlobal(QPoint(caption.x, caption.y + caption.height)));
    EXPECT_TRUE(skin->input().controller().menuOpen());

    int closed = 0;
    skin->hooks().closeFunctionMenu = [&] { ++closed; };
    // The menu of button 0 is still open here, so it is closed once before the menu of button 2
    // opens.
    clickMain(27);  // another button keeps the primary click: no warning
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(warnings, 2);
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[1].first, 2);

    // The menu took the pointer (the window got a leave) and was closed with Escape; the next
    // press on the same caption comes with no move.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window, &leave);
    const skin::LayoutArea& third = layouts().mainLayout[27];
    const QPoint at(third.x + third.width / 2, third.y + third.height / 2);
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at, Qt::LeftButton);
    ASSERT_EQ(menus.size(), 3u) << "the press opens the menu, it does not move the window";
    EXPECT_EQ(menus[2].first, 2);
}

TEST_F(MainPageInputTest, ProfileTransfersGoThroughTheChosenFile) {
    const fs::path file = data / "mine.ini";
    // Replaces the file dialog for both directions, so the import reads the very file the export
    // wrote.
    skin->input().setFileChooser(
        [&](QWidget*, const FileDialogRequest&) { return QString::fromStdString(file.string()); });
    clickMain(113);
    clickMain(15);  // export
    EXPECT_EQ(loadProfile(file, 7, false, UiLanguage::english()), profile());
    clickMain(4);  // profile 1 again, dropping the edit
    // Makes sure the edit is really gone; otherwise the 11 found after the import could be a
    // leftover.
    ASSERT_NE(profile().dpiSet[3], 11);
    clickMain(14);  // import
    EXPECT_EQ(profile().dpiSet[3], 11);
    EXPECT_EQ(featureReports(log).size(), test::kStartReports);

    skin->input().setFileChooser([](QWidget*, const FileDialogRequest&) { return QString(); });
    // Choosing profile 1 again drops the imported step, so an 11 afterwards could only come from
    // an import that went ahead.
    clickMain(4);
    clickMain(14);
    EXPECT_NE(profile().dpiSet[3], 11) << "cancelled";
}

// The advanced page carries the macro panel: it shows with the page, its buttons reach it,
// and a language switch refills it with the other language's macros.
TEST_F(MainPageInputTest, TheMacroPanelFollowsTheAdvancedPageItsButtonsAndTheLanguage) {
    MacroPanel* panel = skin->macroPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());
    clickMain(skin::kAdvancedTabArea);
    EXPECT_TRUE(panel->isVisible());
    const int macros = mouse->session->macros().userMacroCount;
    EXPECT_EQ(panel->macroList()->count(), macros);

    panel->nameField()->setText(QStringLiteral("fresh"));
    clickAdvanced(2);  // new macro
    EXPECT_EQ(mouse->session->macros().userMacroCount, macros + 1);
    EXPECT_EQ(panel->macroList()->count(), macros + 1);
    clickAdvanced(5);  // save
    // A separate store loaded from the file proves that the save reached the disk, not just the
    // session's own list.
    MacroStore saved;
    test::RecordingNotifier notifier;
    loadMacroFile(saved, data / "Macro_EN.dat", MacroTable::User, UiLanguage::english(), notifier);
    EXPECT_EQ(saved.userMacroCount, macros + 1);

    clickMain(17);  // Chinese
    MacroStore chinese;
    loadMacroFile(chinese, data / "Macro_CN.dat", MacroTable::User, UiLanguage::chinese(),
                  notifier);
    EXPECT_EQ(panel->macroList()->count(), chinese.userMacroCount);
    EXPECT_TRUE(panel->isVisible());

    clickMain(skin::kMainTabArea);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(featureReports(log).size(), test::kStartReports);
}

TEST_F(MainPageInputTest, ColourPreviewFollowsTheAppliedModeAndRunsOnlyWhileShown) {
    const ColourPreviewAnimation& preview = skin->input().preview();
    EXPECT_FALSE(preview.isRunning());
    clickMain(skin::kColourTabArea);
    EXPECT_TRUE(preview.isRunning());

    // Off is chosen, breathing is on the mouse: each start of the page shows one step at once.
    clickColour(3);
    ASSERT_EQ(mouse->session->applied().appliedLedStatus.load(), 0);
    // Builds the picture a restart should show: begin from the current preview, then take one step
    // in the given mode at time 0. It has to be called before the page is opened again, because
    // the restart changes the preview it begins from.
    const auto restartedWith = [&](int ledMode) {
        skin::ColourPreview expected = skin::startColourPreview(preview.preview(), 0);
        skin::stepColourPreview(expected, ledMode, 0);
        return expected;
    };
    const skin::ColourPreview applied = restartedWith(0);
    // The two modes must give different pictures, or the test could not tell the applied mode from
    // the chosen one.
    ASSERT_NE(applied, restartedWith(3));
    clickMain(skin::kMainTabArea);
    EXPECT_FALSE(preview.isRunning());
    clickMain(skin::kColourTabArea);
    EXPECT_EQ(preview.preview(), applied);

    clickMain(3);
    // The preview takes its mode from the applied status, so the apply must be finished before the
    // page is opened again.
    mouse->session->waitForApplies();
    const skin::ColourPreview off = restartedWith(3);
    clickMain(skin::kAdvancedTabArea);
    EXPECT_FALSE(preview.isRunning());
    clickMain(skin::kColourTabArea);
    EXPECT_EQ(preview.preview(), off);

    window->hide();
    EXPECT_FALSE(preview.isRunning()) << "hidden";
    window->show();
    EXPECT_TRUE(preview.isRunning());
    clickMain(2);  // hide to the tray
    EXPECT_FALSE(preview.isRunning());
    window->showAndRestore();
    EXPECT_TRUE(preview.isRunning());
}

}  // namespace
}  // namespace mdx::app
