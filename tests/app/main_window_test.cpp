/*
 * Drives the main window over a simulated mouse with Qt events, tray actions and direct calls. The
 * effects are read from the window and its tray, from the log of feature reports, and from the
 * messages and exits the rig records. SetUp builds a rig but does not start it, so a test that
 * needs the mouse opened calls start() first. Tests that compare languages at start write the
 * setting and then build a rig of their own. The last test needs no window: it raises real signals
 * and waits for them on the event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/skin/skin_fonts.h"
#include "app/termination_signals.h"
#include "app/ui_language.h"
#include "app/window_fixture.h"
#include "device/simulated_mouse.h"
#include "support/key_events.h"
#include "support/patience.h"

namespace mdx::app {
namespace {

// Typing: the A key carries its letter.
void sendKey(QWidget* to, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = {}) {
    // Only A gets a text, so a line edit inserts "a" for it, while Escape, Return and F10 arrive
    // as bare key codes.
    test::sendKey(to, type, key, modifiers, key == Qt::Key_A ? QStringLiteral("a") : QString());
}

// The window of the simulated mouse's session, started or not.
class MainWindowTest : public WindowFixture {
  protected:
    // Owns the window; the raw pointer below is valid only until TearDown resets this.
    std::unique_ptr<WindowRig> mouse;
    MainWindow* window = nullptr;

    // The language is written before the rig is built, as in the tests that build their own. The
    // rig stays unstarted here, so a test can also use the window without any report in the log.
    void SetUp() override {
        WindowFixture::SetUp();
        setLanguage("1");
        mouse = rig(true);
        window = mouse->window.get();
    }
    // Ends the window while everything the base fixture holds still exists.
    void TearDown() override { mouse.reset(); }
};

TEST_F(MainWindowTest, StartsTheWorkersOpensTheMouseAppliesAndAddsTheTrayIcon) {
    struct Case {
        const char* verSel;
        UiLanguage uiLanguage;
        const char* title;
        QString firstTrayItem;
    };
    // The third row uses setting 2: it expects the English title and tray text, but compares the
    // font with the one for setting 2 itself.
    const Case cases[] = {
        {"1", UiLanguage::english(), "MIRODEX R520V GAMING MOUSE", "Show Window"},
        {"0", UiLanguage::chinese(), "米罗德R520V竞技游戏鼠标", QStringLiteral("显示窗口")},
        {"2", UiLanguage::fromSetting(2), "MIRODEX R520V GAMING MOUSE", "Show Window"},
    };
    // The shipped config.ini: profile 1 at its first stage, DPI value index 4.
    const auto tip = [](const Case& c) {
        // The title comes from the row and the wording from isEnglish(): row "1" gives "MIRODEX
        // R520V GAMING MOUSE — Profile 1, DPI 1000 (stage 1)".
        return QString::fromUtf8(c.title) +
               (c.uiLanguage.isEnglish() ? QStringLiteral(" — Profile 1, DPI 1000 (stage 1)")
                                         : QStringLiteral(" — 配置 1，DPI 1000（第 1 档）"));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verSel);
        // The rounds share one log path, so it is removed to make the count below cover this
        // round's start alone.
        fs::remove(log);
        setLanguage(c.verSel);
        auto fresh = rig(true);
        MainWindow& dlg = *fresh->window;
        // The checks below describe a started window, so a failed start ends the test here.
        ASSERT_TRUE(fresh->start());
        EXPECT_EQ(featureReports(log).size(), test::kStartReports)
            << "the profile reached the mouse";
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_TRUE(dlg.trayIcon().isAdded());
        EXPECT_EQ(dlg.trayIcon().tip(), tip(c));
        ASSERT_NE(dlg.trayMenu().popupMenu(), nullptr);
        EXPECT_EQ(dlg.trayMenu().popupMenu()->actions()[0]->text(), c.firstTrayItem);
        EXPECT_EQ(dlg.font(), skin::languageFont(c.uiLanguage));
        EXPECT_FALSE(dlg.windowIcon().isNull());
        EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_FALSE(dlg.hasExited());
    }
}

TEST_F(MainWindowTest, WithoutAMouseShowsThePromptOfTheLanguageAndEnds) {
    for (const UiLanguage uiLanguage : {UiLanguage::english(), UiLanguage::chinese()}) {
        SCOPED_TRACE(uiLanguage.setting());
        setLanguage(uiLanguage.isEnglish() ? "1" : "0");
        // The log is not removed first: nothing in this test opens a mouse, the rig of SetUp
        // included, so the missing file at the end proves that no report was written.
        auto noMouse = rig(false);
        MainWindow& dlg = *noMouse->window;

        EXPECT_FALSE(noMouse->start());
        // An assertion, because the next check reads the first message and would index an empty
        // list otherwise.
        ASSERT_EQ(noMouse->messages.size(), 1u);
        EXPECT_EQ(noMouse->messages[0], uiLanguage.isEnglish()
                                            ? QStringLiteral("Please plug-in【MIRODEX】USB Mouse")
                                            : QStringLiteral("请插入【MIRODEX】USB鼠标"));
        EXPECT_FALSE(dlg.trayIcon().isAdded());
        EXPECT_TRUE(dlg.hasExited());
        EXPECT_EQ(noMouse->exits, 1);
        EXPECT_FALSE(fs::exists(log)) << "nothing was sent";
    }
}

TEST_F(MainWindowTest, ExitProgramRunsOnceFromTheTrayMenu) {
    ASSERT_TRUE(mouse->start());
    window->show();

    QMenu* tray = window->trayMenu().popupMenu();
    ASSERT_NE(tray, nullptr);
    // Exit is the last item of the menu. trigger() runs its slots before it returns, so the
    // effects are checked without running the event loop.
    tray->actions().back()->trigger();  // "Exit Driver"
    EXPECT_EQ(mouse->session->simulatedMouse()->state().exitReports, 1);
    EXPECT_EQ(desktopPointerSpeed(), 10);
    EXPECT_FALSE(window->trayIcon().isAdded());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(mouse->exits, 1);

    // Two more ways to end a window that has already ended. Processing events gives any queued
    // exit its chance to run before the counts are compared, so a late second exit would be seen.
    window->exitProgram();
    window->requestExit();
    QCoreApplication::processEvents();
    EXPECT_EQ(mouse->exits, 1);
    EXPECT_EQ(featureReports(log).size(), test::kStartReports + 1) << "one exit report only";
    window->showAndRestore();
    EXPECT_FALSE(window->isVisible()) << "an ended window stays gone";
}

TEST_F(MainWindowTest, TrayCommandsOfBothLanguagesShowTheWindow) {
    // English comes first and Chinese last on purpose: the exit command after the loop is then
    // taken from the Chinese menu.
    for (const UiLanguage uiLanguage : {UiLanguage::english(), UiLanguage::chinese()}) {
        window->setUiLanguage(uiLanguage);
        // Applying the language reloads the tray menu, so the menu is fetched again afterwards and
        // no pointer to it is kept across rounds.
        window->applyLanguage();
        window->hide();
        window->trayMenu().popupMenu()->actions()[0]->trigger();
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isMinimized());
    }
    // The Chinese exit command ends the program like the English one.
    window->trayMenu().popupMenu()->actions().back()->trigger();
    EXPECT_EQ(mouse->exits, 1);
}

TEST_F(MainWindowTest, ClosingHidesToTheTrayOrMinimisesWithoutOne) {
    ASSERT_TRUE(mouse->start());
    window->show();
    // With the icon taken away first, finding it added after the close proves that closing put it
    // back.
    window->trayIcon().remove();
    // close() returns false because the event is refused, yet the window is hidden: a refused
    // close must not be read as a window still on screen.
    EXPECT_FALSE(window->close()) << "the close is refused";
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->trayIcon().isAdded());
    EXPECT_EQ(featureReports(log).size(), test::kStartReports) << "nothing reaches the mouse";

    window->showAndRestore();
    EXPECT_TRUE(window->isVisible());
    // Sent straight to the widget, so the window's own key handling is tested and no window
    // manager can take Alt+F4 before it.
    sendKey(window, QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(window->isVisible()) << "Alt+F4 closes to the tray too";
    window->showAndRestore();

    // Without a tray, X11's window manager keeps a minimised window in its task list; a Wayland
    // compositor may ignore a minimise, so the window hides and a second start shows it.
    window->trayIcon().setAvailabilityProbe([] { return false; });
    // The probe makes the window believe there is no tray, whatever desktop runs the test. The
    // result of close() is left unchecked, as the two outcomes below differ by platform.
    window->close();
    // Qt counts a minimised window as visible, so on X11 both checks hold at once; isVisible()
    // alone would not show that anything happened.
    if (QGuiApplication::platformName() == "xcb") {
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->isMinimized());
    } else {
        EXPECT_FALSE(window->isVisible());
    }
    // One call has to undo either outcome, the hidden window and the minimised one. The exit count
    // then confirms that none of the closes ended the program.
    window->showAndRestore();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(mouse->exits, 0);
}

TEST_F(MainWindowTest, TheTrayIconCarriesTheTrayMenuOfTheLanguage) {
    // SetUp leaves the window in English, so starting with Chinese makes both rounds a real change
    // of language.
    for (const UiLanguage uiLanguage : {UiLanguage::chinese(), UiLanguage::english()}) {
        window->setUiLanguage(uiLanguage);
        window->applyLanguage();
        ASSERT_NE(window->trayIcon().menu(), nullptr);
        EXPECT_EQ(window->trayIcon().menu(), window->trayMenu().popupMenu())
            << "the menu a panel shows is the one just loaded";
    }
}

// A control of the macro editor: counts the keys that reach it.
class KeyCounter : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;
    // Type and key code in order of arrival, so a test can tell a swallowed press from a swallowed
    // release.
    std::vector<std::pair<QEvent::Type, int>> seen;

  protected:
    // Records before passing the event on, so keys the line edit has no use for are counted too.
    // The base call must stay, or typed text would not appear.
    void keyPressEvent(QKeyEvent* event) override {
        seen.emplace_back(event->type(), event->key());
        QLineEdit::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        seen.emplace_back(event->type(), event->key());
        QLineEdit::keyReleaseEvent(event);
    }
};

TEST_F(MainWindowTest, EscapeEnterAndF10NeverReachTheControlsButTypingDoes) {
    // A child of the window, so its keys belong to that window, and Qt deletes it together with
    // its parent.
    auto* edit = new KeyCounter(window);
    window->show();
    for (const int key : {int(Qt::Key_Escape), int(Qt::Key_Return), int(Qt::Key_F10)}) {
        sendKey(edit, QEvent::KeyPress, key);
        sendKey(edit, QEvent::KeyRelease, key);
    }
    sendKey(edit, QEvent::KeyPress, Qt::Key_A);
    // All three presses are kept from the control. The releases of Escape and Return still arrive,
    // that of F10 does not. A is only pressed, so it has no release here.
    EXPECT_EQ(edit->seen,
              (std::vector<std::pair<QEvent::Type, int>>{{QEvent::KeyRelease, Qt::Key_Escape},
                                                         {QEvent::KeyRelease, Qt::Key_Return},
                                                         {QEvent::KeyPress, Qt::Key_A}}));
    EXPECT_EQ(edit->text(), "a");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(mouse->exits, 0);

    // A widget of another window is left alone.
    KeyCounter elsewhere;
    // Without a parent this widget is a window of its own. Its Escape press must arrive, which
    // shows that the keys are held back by window and not for the whole application.
    sendKey(&elsewhere, QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_EQ(elsewhere.seen.size(), 1u);
}

TEST_F(MainWindowTest, AltSpaceOpensTheWindowMenuWithAboutAndExit) {
    ASSERT_TRUE(mouse->start());
    window->show();
    // The menu has to open without blocking: one run with exec() would keep this call from
    // returning, and the lines below could not look at it.
    sendKey(window, QEvent::KeyPress, Qt::Key_Space, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    QAction* exit = nullptr;
    for (QAction* action : menu->actions()) {
        texts << action->text();
        // The exit item is found by its text in the window's current language, not by position, so
        // items may be added around it.
        if (action->text() == exitProgramText(window->uiLanguage())) {
            exit = action;
        }
    }
    EXPECT_TRUE(texts.contains("&About MDX_GMouse...")) << texts.join('|').toStdString();
    ASSERT_NE(exit, nullptr) << "without a tray this is the way out";
    exit->trigger();
    EXPECT_EQ(mouse->exits, 1);
    EXPECT_EQ(mouse->session->simulatedMouse()->state().exitReports, 1);
}

// The skin has no title bar: a right click where a left press would move the window opens the
// window's menu (desktops take Alt+Space for themselves); elsewhere it does nothing.
TEST_F(MainWindowTest, ARightClickOnTheBareSkinOpensTheWindowMenu) {
    ASSERT_TRUE(mouse->start());
    window->show();
    // Moves the pointer before pressing, because the skin learns from the move what lies under it.
    // Returns the menu that is open afterwards, or null.
    const auto rightPress = [&](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(window->mapToGlobal(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window, &move);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(window->mapToGlobal(at)),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(window, &press);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    };
    // Two pixels inside the area's top left corner, so the point lies on the caption and not on
    // its edge.
    const skin::LayoutArea& caption = mouse->skin->layouts().mainLayout[25];
    EXPECT_EQ(rightPress({caption.x + 2, caption.y + 2}), nullptr) << "a function caption";
    std::optional<QPoint> bare;
    // Looks for a bare spot on a grid of 7 pixels, row by row: (0,0), (7,0) and so on. Both loops
    // test the result, so the first hit ends the whole search.
    for (int y = 0; y < window->height() && !bare; y += 7) {
        for (int x = 0; x < window->width() && !bare; x += 7) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, y),
                             QPointF(window->mapToGlobal(QPoint(x, y))), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(window, &move);
            // The answer describes the last move sent, so it has to be asked after each one.
            if (mouse->skin->input().controller().onBareSkin()) {
                bare = QPoint(x, y);
            }
        }
    }
    ASSERT_TRUE(bare.has_value());
    QMenu* menu = rightPress(*bare);
    ASSERT_NE(menu, nullptr);
    // The distance is the sum of both offsets: 2 right and 2 down gives 4 and passes, 3 and 2
    // gives 5 and fails.
    EXPECT_LE((menu->pos() - window->mapToGlobal(*bare)).manhattanLength(), 4) << "at the pointer";
    menu->close();
}

TEST_F(MainWindowTest, OutsideItsOutlineTheWindowIsSeeThrough) {
    // The cut takes pixels 0 to 29 both ways, so (5,5) lies outside the outline and (40,40)
    // inside.
    QRegion outline(QRect(QPoint(0, 0), MainWindow::kDefaultSize));
    outline -= QRect(0, 0, 30, 30);  // a cut corner
    window->setShape(outline);
    // The page is opaque and fills the corner too, so a transparent corner can only come from the
    // window keeping to its outline.
    window->setPageSource([](const QRegion&) {
        QImage page(MainWindow::kDefaultSize, QImage::Format_RGB32);
        page.fill(QColor(10, 200, 30));
        return page;
    });
    QImage shot(MainWindow::kDefaultSize, QImage::Format_ARGB32_Premultiplied);
    // The image starts opaque red: a corner the window merely skipped would keep full alpha and
    // fail the check for 0.
    shot.fill(QColor(200, 0, 0));
    // As the compositor gets it: the mask is only the input region there.
    window->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::IgnoreMask);
    EXPECT_EQ(qAlpha(shot.pixel(5, 5)), 0) << "the cut corner";
    EXPECT_EQ(shot.pixelColor(40, 40), QColor(10, 200, 30));
    EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
}

TEST_F(MainWindowTest, PaintsOneComposedPagePerPaint) {
    int composed = 0;
    // Ignores the region it is given and returns the whole page, so the count shows how often the
    // window asks for one.
    window->setPageSource([&composed](const QRegion&) {
        ++composed;
        QImage page(MainWindow::kDefaultSize, QImage::Format_RGB32);
        page.fill(QColor(10, 200, 30));
        return page;
    });
    const QImage shot = window->grab().toImage();
    EXPECT_EQ(composed, 1);
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(10, 200, 30));
    EXPECT_EQ(shot.pixelColor(799, 641), QColor(10, 200, 30));
    // With this attribute Qt does not clear the background before a paint, so the page has to
    // cover each pixel the window shows.
    EXPECT_TRUE(window->testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_TRUE(window->testAttribute(Qt::WA_NoSystemBackground));
}

TEST(TerminationSignals, SigtermAndSigintArriveOnTheEventLoop) {
    // Must exist before the signals are raised, since the default action of SIGTERM and SIGINT
    // ends the test process.
    TerminationSignals termination;
    std::vector<int> received;
    QObject::connect(&termination, &TerminationSignals::terminationRequested,
                     [&](int signalNumber) { received.push_back(signalNumber); });
    // raise() returns only after a handler has run, but the slot is reached later through the
    // event loop. Two different signals in a row must both arrive, in the order raised.
    raise(SIGTERM);
    raise(SIGINT);
    // Events are processed on each try, as the slot cannot run otherwise. If time runs out, the
    // comparison below fails and prints what did arrive.
    test::waitUntil([&] {
        QCoreApplication::processEvents();
        return received.size() >= 2;
    });
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT}));
}

}  // namespace
}  // namespace mdx::app
