/*
 * Runs the program's start and exit on a rig with a simulated mouse, no mouse, or one that cannot
 * be opened. After start(), the tests compare its result, the messages shown, the count of exits,
 * the tray icon, and the reports written to a log file. The language and options are written to
 * the settings before the rig is built. Events from the mouse reach the window through the Qt
 * event loop, so tests that unplug it must process events before they look. The last two tests
 * check the list of start steps and run the real binary for screenshots.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <filesystem>
#include <string>
#include <vector>

#include "app/window_fixture.h"
#include "device/mouse_problem.h"
#include "device/simulated_mouse.h"
#include "ini/ini.h"
#include "session/mouse_connection.h"
#include "source_paths.h"

namespace mdx::app {
namespace {

TEST_F(WindowFixture, StartReleasesHeldInputAppliesAndExitProgramSendsTheExitReport) {
    struct Case {
        const char* verSel;
        const char* title;
    };
    for (const Case c :
         {Case{"1", "MIRODEX R520V GAMING MOUSE"}, Case{"0", "米罗德R520V竞技游戏鼠标"}}) {
        SCOPED_TRACE(c.verSel);
        // Both passes share one log path, so the old file has to go or the reports of the first
        // language would be counted in the second.
        fs::remove(log);
        setLanguage(c.verSel);
        auto mouse = rig(true);
        MainWindow& window = *mouse->window;

        ASSERT_TRUE(mouse->start());
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(mouse->messages.empty()) << mouse->messages.front().toStdString();
        EXPECT_EQ(window.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_TRUE(window.trayIcon().tip().startsWith(QString::fromUtf8(c.title) + " — "))
            << window.trayIcon().tip().toStdString();
        // Buttons, then keys let go of, as at the end of a macro pass, then the profile.
        const auto started = featureReports(log);
        // Fatal, because the three lines below index into the list.
        ASSERT_EQ(started.size(), test::kStartReports);
        EXPECT_EQ(started[0], "071600ff00000000");
        EXPECT_EQ(started[1], "0715000000000000");
        // Just the first byte is compared, since the rest depends on the profile being applied.
        EXPECT_TRUE(started[2].starts_with("07")) << started[2];
        ASSERT_NE(mouse->session->simulatedMouse(), nullptr);
        // Read before the exit, so that the exit report found later is known to come from
        // exitProgram().
        EXPECT_EQ(mouse->session->simulatedMouse()->state().exitReports, 0);
        // Profile 1 of the shipped file has pointer speed step 4.
        EXPECT_EQ(desktopPointerSpeed(), 8);

        window.exitProgram();
        const auto reports = featureReports(log);
        // Exactly one report more than after the start: leaving sends the exit report and nothing
        // else.
        ASSERT_EQ(reports.size(), test::kStartReports + 1);
        EXPECT_EQ(reports.back(), "0720000000000000");
        // Starting changed the desktop's speed to 8 for the profile; leaving must put back the 10
        // from before.
        EXPECT_EQ(desktopPointerSpeed(), 10);
        EXPECT_FALSE(window.trayIcon().isAdded());
        EXPECT_EQ(mouse->exits, 1);
    }
}

TEST_F(WindowFixture, WithoutAMouseThePromptShowsAndNothingIsSent) {
    setLanguage("1");
    auto mouse = rig(false);

    // With no mouse at all, start() fails and the program exits once by itself, before a tray icon
    // is added.
    EXPECT_FALSE(mouse->start());
    EXPECT_EQ(mouse->messages,
              (std::vector<QString>{QStringLiteral("Please plug-in【MIRODEX】USB Mouse")}));
    EXPECT_EQ(mouse->exits, 1);
    EXPECT_FALSE(mouse->window->trayIcon().isAdded());
    EXPECT_FALSE(fs::exists(log)) << "no report, no log";
}

TEST_F(WindowFixture, AMouseThatCannotBeOpenedIsNamedAndTheWindowStaysOnTheFiles) {
    // An opener that finds a device but may not open it: it returns no mouse, only the problem
    // with the device's path. This must be told apart from finding nothing.
    const RealMouseOpener denied = [] {
        return MouseOpening{nullptr, MouseProblem::noAccess("/dev/hidraw7")};
    };
    for (const char* verSel : {"1", "0"}) {
        SCOPED_TRACE(verSel);
        setLanguage(verSel);
        auto mouse = rig(false, fs::path(MDX_SOURCE_DIR) / "res/skins", denied);

        // Unlike the case with no mouse, the start succeeds: the window stays, the tray icon is
        // added and no exit is counted until exitProgram() is called.
        EXPECT_TRUE(mouse->start());
        // Then what the apply on the files alone says of this test's desktop, which has none.
        ASSERT_FALSE(mouse->messages.empty());
        const std::string message = mouse->messages.front().toStdString();
        EXPECT_EQ(message,
                  noAccessMessage("/dev/hidraw7", UiLanguage::fromSetting(verSel[0] - '0')));
        EXPECT_NE(message.find("/dev/hidraw7"), std::string::npos);
        EXPECT_NE(message.find("70-mdx-gmouse.rules"), std::string::npos);
        EXPECT_EQ(message.find("plug-in"), std::string::npos) << "not the plug-in prompt";
        EXPECT_EQ(mouse->exits, 0);
        EXPECT_TRUE(mouse->window->trayIcon().isAdded());
        EXPECT_FALSE(mouse->session->hasMouse());
        EXPECT_FALSE(fs::exists(log)) << "nothing was sent";

        mouse->window->exitProgram();
        EXPECT_EQ(mouse->exits, 1);
    }
}

TEST_F(WindowFixture, RemovingTheMouseEndsTheProgram) {
    auto mouse = rig(true);
    ASSERT_TRUE(mouse->start());
    mouse->session->simulatedMouse()->unplug();
    // The removal reaches the window as a queued event, so without this call the exit would not
    // have happened yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(mouse->exits, 1);
    EXPECT_TRUE(mouse->window->hasExited());
    // An exit caused by unplugging must restore the desktop's pointer speed just as a chosen exit
    // does.
    EXPECT_EQ(desktopPointerSpeed(), 10);
}

TEST_F(WindowFixture, StayingAliveTheTrayTipFollowsTheMouseAndReplugReapplies) {
    struct Case {
        const char* verSel;
        const char* connected;
        const char* disconnected;
    };
    for (const Case c : {Case{"1", "MIRODEX R520V GAMING MOUSE — Profile 1, DPI 1000 (stage 1)",
                              "MIRODEX R520V GAMING MOUSE - mouse disconnected"},
                         Case{"0", "米罗德R520V竞技游戏鼠标 — 配置 1，DPI 1000（第 1 档）",
                              "米罗德R520V竞技游戏鼠标 - 鼠标已断开"}}) {
        SCOPED_TRACE(c.verSel);
        fs::remove(log);
        setLanguage(c.verSel);
        // Written before the rig is built and started, so the program runs with it from the
        // beginning. Without it, unplugging ends the program, as the test above shows.
        ASSERT_TRUE(ini::writeString(data / "config.ini", "Options", "KeepRunning", "1"));
        auto mouse = rig(true);
        MainWindow& window = *mouse->window;
        ASSERT_TRUE(mouse->start());
        // The session tells the window from its own thread; the window hears it queued.
        const auto waitForTip = [&](const char* tip) {
            while (window.trayIcon().tip() != QString::fromUtf8(tip)) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
        };

        mouse->session->simulatedMouse()->unplug();
        // The disconnected tip has to be seen before the mouse is plugged in again; otherwise the
        // two changes could run together and the middle state go unchecked.
        waitForTip(c.disconnected);
        EXPECT_FALSE(window.hasExited());
        mouse->session->simulatedMouse()->plug();
        waitForTip(c.connected);
        // The tip can change before the profile has been written, so the applies must finish
        // before the log is counted.
        mouse->session->waitForApplies();
        // Plugging in again adds the reports of one apply to those of the start.
        EXPECT_EQ(featureReports(log).size(), test::kStartReports + test::kApplyReports);
        EXPECT_EQ(mouse->exits, 0);
        window.exitProgram();
    }
}

TEST_F(WindowFixture, TheSkinShapesTheWindowAndItPaintsTheComposedPage) {
    setLanguage("1");
    auto mouse = rig(true);
    MainWindow& window = *mouse->window;

    ASSERT_TRUE(mouse->start());
    EXPECT_TRUE(mouse->messages.empty()) << mouse->messages.front().toStdString();
    const QImage page = mouse->skin->composePage(skin::Page::Main);
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(window.size(), page.size());
    EXPECT_FALSE(window.mask().isEmpty());
    EXPECT_NE(window.mask(), QRegion(window.rect())) << "the mask cuts the corners";
    // Brought to the page's format so that the raw pixel values can be compared.
    const QImage shown = window.grab().toImage().convertToFormat(page.format());
    // The centre is far from the corners that the mask cuts away, so the page must show there.
    EXPECT_EQ(shown.pixel(page.width() / 2, page.height() / 2),
              page.pixel(page.width() / 2, page.height() / 2));
    EXPECT_EQ(mouse->skin->layouts().mainLayout[9].caption.empty(), false);
}

TEST_F(WindowFixture, AMissingLayoutFileEndsTheStartBeforeTheMouseIsTouched) {
    const fs::path skins = fs::path(temp.path().toStdString()) / "skins";
    // A copy in the temporary folder, so that a file can be removed without touching the delivered
    // skins.
    fs::copy(fs::path(MDX_SOURCE_DIR) / "res/skins", skins, fs::copy_options::recursive);
    // The missing file is one of the English layouts, which is why the language is set to English
    // next.
    fs::remove(skins / "INI_EN/skin_color_en.ini");
    setLanguage("1");
    auto mouse = rig(true, skins);

    EXPECT_FALSE(mouse->start());
    EXPECT_TRUE(mouse->window->hasExited());
    ASSERT_FALSE(mouse->messages.empty());
    EXPECT_TRUE(
        mouse->messages.front().startsWith(QStringLiteral("Configuration file not found: ")) &&
        mouse->messages.front().endsWith(QStringLiteral("skin_color_en.ini")))
        << mouse->messages.front().toStdString();
    // The session has no simulated mouse although the rig was built with one, so the start stopped
    // before the step that opens it.
    EXPECT_EQ(mouse->session->simulatedMouse(), nullptr) << "the mouse was never opened";
    EXPECT_FALSE(fs::exists(log));
}

TEST(StartUp, ScreenshotsRunOnlyTheStepsThatComposeThePages) {
    const std::vector<std::string_view> window = startStepNames(StartMode::Window);
    const std::vector<std::string_view> shots = startStepNames(StartMode::Screenshots);
    EXPECT_EQ(window.front(), "start workers");
    EXPECT_EQ(window.back(), "add tray icon");
    // The position of a step in the window's start, so the checks below compare order and still
    // hold when other steps are put in between.
    const auto at = [&window](std::string_view name) {
        return std::find(window.begin(), window.end(), name) - window.begin();
    };
    EXPECT_LT(at("read settings"), at("load page layouts"));
    EXPECT_LT(at("load page layouts"), at("load macros"));
    // The macro panel needs both the macros and the menus first, but no order is asked between
    // those two.
    EXPECT_LT(at("load macros"), at("create macro panel"));
    EXPECT_LT(at("load menus"), at("create macro panel"));
    EXPECT_LT(at("load macros"), at("open mouse"));
    EXPECT_LT(at("open mouse"), at("release held keys"));
    EXPECT_LT(at("release held keys"), at("apply profile"));
    // The steps that need the device, the workers or the desktop; none may run for screenshots.
    for (const std::string_view device : {"start workers", "create macro panel", "open mouse",
                                          "release held keys", "apply profile", "add tray icon"}) {
        EXPECT_EQ(std::find(shots.begin(), shots.end(), device), shots.end()) << device;
    }
    // Together with the loop above, this ties the two lists: a step added to just one of the modes
    // changes the difference of 6 and fails here.
    EXPECT_EQ(window.size(), shots.size() + 6);
}

TEST_F(WindowFixture, ScreenshotsOfEveryPageNeedNoDisplay) {
    const fs::path shots = fs::path(temp.path().toStdString()) / "shots";
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With these variables gone, the child process can neither reach a display nor inherit a
    // platform choice from the test's own environment, so it has to manage by itself.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    program.setProcessEnvironment(env);
    // The data folder is the fixture's, so the program reads the test's settings and the log can
    // be checked afterwards.
    program.start(MDX_BINARY, {"--screenshot", QString::fromStdString(shots.string()), "--data-dir",
                               QString::fromStdString(data.string())});
    // False if the program did not start as well as if it ran longer than 30 seconds. It must have
    // ended before its exit code means anything.
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    for (const char* name : {"main.png", "advanced.png", "colour.png"}) {
        SCOPED_TRACE(name);
        const QImage image(QString::fromStdString((shots / name).string()));
        EXPECT_FALSE(image.isNull());
        EXPECT_GT(image.width(), 100);
    }
    EXPECT_FALSE(fs::exists(log)) << "nothing was sent";
}

}  // namespace
}  // namespace mdx::app
