/*
 * Tests the main window against a recording session, so the order of its calls into the device
 * part can be compared as a list of names. The window's start is a sequence of replaceable steps,
 * and tests swap the language step to avoid reading a configuration file. From there they follow
 * start, failed start, tray commands, closing, key handling and painting. Ending the driver
 * happens at most once, whichever way it is asked for. The last test covers termination signals,
 * which must arrive through the Qt event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <csignal>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/termination_signals.h"
#include "app/ui_language.h"
#include "skin/qt/skin_fonts.h"

namespace mdx::app {
namespace {

// Records the calls the window makes into the device and runtime parts.
class RecordingSession : public DriverSession {
  public:
    // Names in call order; comparing the whole list also catches calls that are missing, repeated
    // or extra.
    std::vector<std::string> calls;
    // The result of openDevice. Set it to false before initialise to play a start without a mouse.
    bool mousePresent = true;

    void startWorkers() override { calls.push_back("startWorkers"); }
    bool openDevice() override {
        calls.push_back("openDevice");
        return mousePresent;
    }
    void applyProfile() override { calls.push_back("applyProfile"); }
    void exitDevice() override { calls.push_back("exitDevice"); }
    void stopWorkers() override { calls.push_back("stopWorkers"); }
};

// Delivers the key at once, so its effects can be checked on return. Only the A key carries text,
// which a line edit needs in order to insert a character; the other keys act through their code
// alone.
void sendKey(QWidget* to, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = {}) {
    QKeyEvent event(type, key, modifiers, key == Qt::Key_A ? QStringLiteral("a") : QString());
    QApplication::sendEvent(to, &event);
}

// A main window with the language set as ReadLanguage would set it and messages collected.
class MainWindowTest : public ::testing::Test {
  protected:
    // Declared before window, which is built on it, so it is constructed first and destroyed last.
    RecordingSession session;
    MainWindow window{session};
    std::vector<QString> messages;
    int exits = 0;

    void SetUp() override {
        window.setMessageHandler([this](const QString& text) { messages.push_back(text); });
        // Counts how often the window reports its end; several tests rely on this staying at 0 or
        // 1.
        QObject::connect(&window, &MainWindow::driverExited, [this] { ++exits; });
        window.trayIcon().setAvailabilityProbe([] { return true; });
    }

    // Replaces the step that would read the language. It must be called before initialise, and
    // returning true lets the start go on. The value is captured by copy, as the step runs after
    // this function has returned.
    void useLanguage(int uiLanguage) {
        window.startSequence().set(StartStep::ReadLanguage, [this, uiLanguage] {
            window.setUiLanguage(uiLanguage);
            return true;
        });
    }
};

TEST_F(MainWindowTest, StartsTheWorkersOpensTheMouseAppliesAndAddsTheTrayIcon) {
    struct Case {
        int uiLanguage;
        const char* title;
        QString firstTrayItem;
    };
    const Case cases[] = {
        {1, "MIRODEX R520V GAMING MOUSE", "Show Window"},
        {0, "米罗德R520V竞技游戏鼠标", QStringLiteral("显示窗口   ")},
        {2, "MIRODEX R520V GAMING MOUSE", "Show Window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uiLanguage);
        // A new session and window for each language, because the start is run from the beginning
        // and the call list must be empty.
        RecordingSession fresh;
        MainWindow dlg(fresh);
        dlg.trayIcon().setAvailabilityProbe([] { return true; });
        dlg.startSequence().set(StartStep::ReadLanguage, [&dlg, &c] {
            dlg.setUiLanguage(c.uiLanguage);
            return true;
        });
        ASSERT_TRUE(dlg.initialise());
        // The workers run before the device is opened, and the profile is applied only once the
        // mouse is there.
        EXPECT_EQ(fresh.calls,
                  (std::vector<std::string>{"startWorkers", "openDevice", "applyProfile"}));
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_TRUE(dlg.trayIcon().isAdded());
        EXPECT_EQ(dlg.trayIcon().tip(), QString::fromUtf8(c.title));
        ASSERT_NE(dlg.trayMenu().popupMenu(), nullptr);
        // Action 0 shows the window and action 1 exits the driver, in both languages; other tests
        // pick the commands by these positions.
        EXPECT_EQ(dlg.trayMenu().popupMenu()->actions()[0]->text(), c.firstTrayItem);
        EXPECT_EQ(dlg.font(), skin::languageFont(c.uiLanguage));
        EXPECT_FALSE(dlg.windowIcon().isNull());
        EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_FALSE(dlg.hasExited());
    }
}

TEST_F(MainWindowTest, WithoutAMouseShowsThePromptOfTheLanguageAndEnds) {
    for (const int uiLanguage : {1, 0}) {
        SCOPED_TRACE(uiLanguage);
        RecordingSession noMouse;
        noMouse.mousePresent = false;
        MainWindow dlg(noMouse);
        std::vector<QString> shown;
        int ended = 0;
        dlg.setMessageHandler([&](const QString& text) { shown.push_back(text); });
        QObject::connect(&dlg, &MainWindow::driverExited, [&] { ++ended; });
        dlg.startSequence().set(StartStep::ReadLanguage, [&dlg, uiLanguage] {
            dlg.setUiLanguage(uiLanguage);
            return true;
        });

        EXPECT_FALSE(dlg.initialise());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], uiLanguage ? QStringLiteral("Please plug-in【MIRODEX】USB Mouse")
                                       : QStringLiteral("请插入【MIRODEX】USB鼠标"));
        // The cleanup runs even though the mouse was not opened, so exitDevice has to cope with a
        // device that never came up. applyProfile is missing from the list, as the start stops at
        // the failed step.
        EXPECT_EQ(noMouse.calls, (std::vector<std::string>{"startWorkers", "openDevice",
                                                           "exitDevice", "stopWorkers"}));
        EXPECT_FALSE(dlg.trayIcon().isAdded());
        EXPECT_TRUE(dlg.hasExited());
        EXPECT_EQ(ended, 1);
    }
}

TEST_F(MainWindowTest, ExitDriverRunsOnceFromTheTrayMenu) {
    useLanguage(1);
    ASSERT_TRUE(window.initialise());
    window.show();
    // Drops the calls of the start, so that the next comparison sees the exit alone.
    session.calls.clear();

    QMenu* tray = window.trayMenu().popupMenu();
    ASSERT_NE(tray, nullptr);
    tray->actions()[1]->trigger();  // "Exit Driver"
    EXPECT_EQ(session.calls, (std::vector<std::string>{"exitDevice", "stopWorkers"}));
    EXPECT_FALSE(window.trayIcon().isAdded());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(exits, 1);

    // Further requests after the end must do nothing. Events are processed as well, in case a
    // request takes effect only through the event loop.
    window.exitDriver();
    window.requestExit();
    QCoreApplication::processEvents();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(session.calls.size(), 2u);
    window.showAndRestore();
    EXPECT_FALSE(window.isVisible()) << "an ended window stays gone";
}

TEST_F(MainWindowTest, TrayCommandsOfBothLanguagesShowTheWindow) {
    // Chinese comes last, so the tray menu is still Chinese when the exit command is triggered
    // after the loop.
    for (const int uiLanguage : {1, 0}) {
        window.setUiLanguage(uiLanguage);
        window.applyLanguage();
        window.hide();
        // The menu is fetched again in each pass, so no pointer is kept across the change of
        // language.
        window.trayMenu().popupMenu()->actions()[0]->trigger();
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.isMinimized());
    }
    // The Chinese exit command ends the program like the English one.
    window.trayMenu().popupMenu()->actions()[1]->trigger();
    EXPECT_EQ(exits, 1);
}

TEST_F(MainWindowTest, ClosingHidesToTheTrayOrMinimisesWithoutOne) {
    useLanguage(1);
    ASSERT_TRUE(window.initialise());
    window.show();
    // Takes the icon away first, so its presence after the close proves that closing adds it
    // again.
    window.trayIcon().remove();
    // close returns false because the window refuses the event and hides itself instead; the
    // program goes on running.
    EXPECT_FALSE(window.close()) << "the close is refused";
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.trayIcon().isAdded());
    EXPECT_TRUE(session.calls.back() == "applyProfile") << "nothing reaches the mouse";

    window.showAndRestore();
    EXPECT_TRUE(window.isVisible());
    sendKey(&window, QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(window.isVisible()) << "Alt+F4 closes to the tray too";
    window.showAndRestore();

    // With no tray a hidden window could not be brought back, so closing has to minimise it.
    window.trayIcon().setAvailabilityProbe([] { return false; });
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMinimized());
    window.showAndRestore();
    EXPECT_FALSE(window.isMinimized());
    // None of the ways of closing tried above may end the driver.
    EXPECT_EQ(exits, 0);
}

// A control of the macro editor: counts the keys that reach it.
class KeyCounter : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;
    std::vector<std::pair<QEvent::Type, int>> seen;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        seen.emplace_back(event->type(), event->key());
        // Passes the key on, so the edit still changes its text and the test can check typing as
        // well as counting.
        QLineEdit::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        seen.emplace_back(event->type(), event->key());
        QLineEdit::keyReleaseEvent(event);
    }
};

TEST_F(MainWindowTest, EscapeEnterAndF10NeverReachTheControlsButTypingDoes) {
    // The window is the parent and deletes the edit, so the test must not.
    auto* edit = new KeyCounter(&window);
    window.show();
    for (const int key : {int(Qt::Key_Escape), int(Qt::Key_Return), int(Qt::Key_F10)}) {
        sendKey(edit, QEvent::KeyPress, key);
        sendKey(edit, QEvent::KeyRelease, key);
    }
    sendKey(edit, QEvent::KeyPress, Qt::Key_A);
    // The presses of all three keys are held back. The releases of Escape and Return still arrive,
    // but F10 is missing for both press and release, and A passes as usual.
    EXPECT_EQ(edit->seen,
              (std::vector<std::pair<QEvent::Type, int>>{{QEvent::KeyRelease, Qt::Key_Escape},
                                                         {QEvent::KeyRelease, Qt::Key_Return},
                                                         {QEvent::KeyPress, Qt::Key_A}}));
    EXPECT_EQ(edit->text(), "a");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(exits, 0);

    // A widget of another window is left alone.
    KeyCounter elsewhere;
    sendKey(&elsewhere, QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_EQ(elsewhere.seen.size(), 1u);
}

TEST_F(MainWindowTest, AltSpaceOpensTheWindowMenuWithTheAboutItem) {
    window.show();
    sendKey(&window, QEvent::KeyPress, Qt::Key_Space, Qt::AltModifier);
    // The menu must open without blocking: sendKey has to return before the popup can be looked up
    // here.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* action : menu->actions()) {
        texts << action->text();
    }
    EXPECT_TRUE(texts.contains("&About MDX_GMouse...")) << texts.join('|').toStdString();
    // Closed explicitly, so that no open popup is left to take input in later tests.
    menu->close();
}

TEST_F(MainWindowTest, PaintsOneComposedPagePerPaint) {
    int composed = 0;
    // The window asks for a page when it paints, so the counter shows how many pages one paint
    // costs.
    window.setPageSource([&composed] {
        ++composed;
        QImage page(MainWindow::kDefaultSize, QImage::Format_RGB32);
        page.fill(QColor(10, 200, 30));
        return page;
    });
    const QImage shot = window.grab().toImage();
    EXPECT_EQ(composed, 1);
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(10, 200, 30));
    EXPECT_EQ(shot.pixelColor(799, 641), QColor(10, 200, 30));
    // With these two attributes Qt does not fill the background first, so the page has to cover
    // the whole window or old pixels would remain.
    EXPECT_TRUE(window.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_TRUE(window.testAttribute(Qt::WA_NoSystemBackground));
}

TEST(TerminationSignals, SigtermAndSigintArriveOnTheEventLoop) {
    // Must exist before the signals are raised, as the default action of SIGTERM and SIGINT would
    // end the test process.
    TerminationSignals termination;
    std::vector<int> received;
    QObject::connect(&termination, &TerminationSignals::terminationRequested,
                     [&](int signalNumber) { received.push_back(signalNumber); });
    raise(SIGTERM);
    raise(SIGINT);
    // Gives the event loop at most 50 rounds and stops as soon as both signals have arrived, so a
    // lost signal fails the comparison below instead of hanging the test.
    for (int i = 0; i < 50 && received.size() < 2; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT}));
}

}  // namespace
}  // namespace mdx::app
