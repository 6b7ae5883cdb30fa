/*
 * Runs the main window together with a real DeviceSession, mostly on a simulated mouse, and checks
 * the program from start to exit. A fixture gives each test its own data folder and runtime
 * folder, from which the window reads its language and to which the session writes its report log.
 * Tests connect window and session first and then call initialise, which runs the start steps.
 * Results are read from the log, the simulated desktop file and the window itself. The last test
 * starts the built program as a separate process instead.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/device_session.h"
#include "app/main_window.h"
#include "app/window_skin.h"
#include "device/simulated_mouse.h"
#include "platform/ini.h"
#include "source_paths.h"

namespace mdx::app {
namespace {

namespace fs = std::filesystem;

// Returns the payload of the feature reports in the log, in the order they were sent. A log that
// does not exist gives an empty list.
std::vector<std::string> featureReports(const fs::path& log) {
    std::vector<std::string> reports;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find("\"data\": \"");
        if (line.find("\"feature\"") != std::string::npos && at != std::string::npos) {
            // The searched text is 9 characters long, so at + 9 is the first hex digit, and 16
            // digits are the 8 bytes of a report.
            reports.push_back(line.substr(at + 9, 16));
        }
    }
    return reports;
}

// A data folder with the shipped config.ini (language and pointer speed set per test), the
// window and the session of the simulated mouse, as the program wires them.
class WindowWithMouse : public ::testing::Test {
  protected:
    // Declared first because the initialisers of data and log use its path; it is also destroyed
    // last and then removes the folder.
    QTemporaryDir temp;
    fs::path data = fs::path(temp.path().toStdString()) / "data";
    fs::path log = fs::path(temp.path().toStdString()) / "reports.jsonl";
    std::vector<QString> messages;

    void SetUp() override {
        fs::create_directories(data);
        fs::copy_file(fs::path(MDX_SOURCE_DIR) / "res/config.ini", data / "config.ini");
        const fs::path runtime = fs::path(temp.path().toStdString()) / "runtime";
        fs::create_directories(runtime);
        // Replaces the permissions, leaving access to the owner alone, as is required of an XDG
        // runtime folder.
        fs::permissions(runtime, fs::perms::owner_all);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
        qputenv("XDG_CURRENT_DESKTOP", "");
    }

    // Has to run before initialise, which reads the language from this file.
    void setLanguage(const char* value) {
        ASSERT_TRUE(ini::writeString(data / "config.ini", "Init", "VER_SEL", value));
    }

    int desktopPointerSpeed() {
        // The fallback 16 differs from the 8 and 10 that the tests expect, so a missing file or
        // key cannot pass for a written value.
        return ini::readInt(simulatedDesktopFile(data), "Desktop", "MouseSpeed", 16);
    }

    // Builds the session without opening a mouse; that happens during the window's initialise. The
    // log path is passed in both modes, so tests can also check that no log appears.
    std::unique_ptr<DeviceSession> session(bool simulate, RealMouseOpener openReal,
                                           fs::path skins = fs::path(MDX_SOURCE_DIR) /
                                                            "res/skins") {
        return std::make_unique<DeviceSession>(MouseOptions{simulate, log}, DataPaths(data, skins),
                                               openReal);
    }

    // Needed by the tests that connect a WindowSkin or run the whole program.
    void copyMacroFiles() {
        for (const char* file : {"Macro_EN.dat", "Macro_CN.dat", "constMacro.dat"}) {
            fs::copy_file(fs::path(MDX_SOURCE_DIR) / "res" / file, data / file,
                          fs::copy_options::overwrite_existing);
        }
    }

    // Fails in the way an opener reports a missing mouse, so no test depends on the hardware of
    // the machine.
    static RealMouseOpener noRealMouse() {
        return [](std::string* problem) -> std::unique_ptr<Transport> {
            *problem = "no mouse in this test";
            return nullptr;
        };
    }
};

TEST_F(WindowWithMouse, StartSendsTheFifteenReportsAndExitDriverTheExitReport) {
    struct Case {
        const char* verSel;
        const char* title;
    };
    for (const Case c :
         {Case{"1", "MIRODEX R520V GAMING MOUSE"}, Case{"0", "米罗德R520V竞技游戏鼠标"}}) {
        SCOPED_TRACE(c.verSel);
        // Clears the log of the previous language, as the counts of 15 and 16 hold for one start
        // and exit.
        fs::remove(log);
        setLanguage(c.verSel);
        auto mouse = session(true, noRealMouse());
        MainWindow window(*mouse);
        // Claims that a tray exists, so the icon is added even where the tests run without a
        // desktop.
        window.trayIcon().setAvailabilityProbe([] { return true; });
        connectSession(window, *mouse);

        ASSERT_TRUE(window.initialise());
        EXPECT_EQ(window.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(window.trayIcon().tip(), QString::fromUtf8(c.title));
        EXPECT_EQ(featureReports(log).size(), 15u);
        ASSERT_NE(mouse->simulatedMouse(), nullptr);
        EXPECT_EQ(mouse->simulatedMouse()->state().exitReports, 0);
        // Profile 1 of the shipped file has pointer speed step 4.
        EXPECT_EQ(desktopPointerSpeed(), 8);

        window.exitDriver();
        const auto reports = featureReports(log);
        ASSERT_EQ(reports.size(), 16u);
        // The exit adds exactly one report to the 15 of the start, and it must come last.
        EXPECT_EQ(reports.back(), "0720000000000000");
        // Leaving the driver changes the pointer speed from the profile's 8 to 10.
        EXPECT_EQ(desktopPointerSpeed(), 10);
        EXPECT_FALSE(window.trayIcon().isAdded());
    }
}

TEST_F(WindowWithMouse, WithoutAMouseThePromptShowsAndNothingIsSent) {
    setLanguage("1");
    auto mouse = session(false, noRealMouse());
    MainWindow window(*mouse);
    connectSession(window, *mouse);
    window.setMessageHandler([this](const QString& text) { messages.push_back(text); });
    int exits = 0;
    QObject::connect(&window, &MainWindow::driverExited, [&exits] { ++exits; });

    // A start that finds no mouse ends the program itself: the prompt appears once and
    // driverExited fires without a call to exitDriver.
    EXPECT_FALSE(window.initialise());
    EXPECT_EQ(messages,
              (std::vector<QString>{QStringLiteral("Please plug-in【MIRODEX】USB Mouse")}));
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(window.trayIcon().isAdded());
    EXPECT_FALSE(fs::exists(log)) << "no report, no log";
}

TEST_F(WindowWithMouse, RemovingTheMouseEndsTheProgram) {
    auto mouse = session(true, noRealMouse());
    MainWindow window(*mouse);
    connectSession(window, *mouse);
    ASSERT_TRUE(window.initialise());
    int exits = 0;
    QObject::connect(&window, &MainWindow::driverExited, [&exits] { ++exits; });
    mouse->simulatedMouse()->unplug();
    // The removal reaches the window through the event loop, so it is seen only after events have
    // been processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(window.hasExited());
    // The pointer speed is set back as on a normal exit, although the mouse can no longer be
    // reached.
    EXPECT_EQ(desktopPointerSpeed(), 10);
}

TEST_F(WindowWithMouse, TheSkinShapesTheWindowAndItPaintsTheComposedPage) {
    setLanguage("1");
    copyMacroFiles();
    auto mouse = session(true, noRealMouse());
    MainWindow window(*mouse);
    connectSession(window, *mouse);
    WindowSkin skin(window, *mouse);
    // Must come before initialise, so that the skin takes part in the start.
    skin.connect();
    window.setMessageHandler([this](const QString& text) { messages.push_back(text); });

    ASSERT_TRUE(window.initialise());
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
    const QImage page = skin.composePage(skin::Page::Main);
    ASSERT_FALSE(page.isNull());
    // The window takes its size from the composed page.
    EXPECT_EQ(window.size(), page.size());
    EXPECT_FALSE(window.mask().isEmpty());
    EXPECT_NE(window.mask(), QRegion(window.rect())) << "the mask cuts the corners";
    // Both images need the same pixel format before raw pixel values can be compared.
    const QImage shown = window.grab().toImage().convertToFormat(page.format());
    EXPECT_EQ(shown.pixel(page.width() / 2, page.height() / 2),
              page.pixel(page.width() / 2, page.height() / 2));
    EXPECT_EQ(skin.layouts().mainLayout[9].caption.empty(), false);
}

TEST_F(WindowWithMouse, AMissingLayoutFileEndsTheStartBeforeTheMouseIsTouched) {
    const fs::path skins = fs::path(temp.path().toStdString()) / "skins";
    // Works on a copy, because the next step deletes a file and the source tree must stay intact.
    fs::copy(fs::path(MDX_SOURCE_DIR) / "res/skins", skins, fs::copy_options::recursive);
    fs::remove(skins / "INI_EN/skin_color_en.ini");
    setLanguage("1");
    copyMacroFiles();
    auto mouse = session(true, noRealMouse(), skins);
    MainWindow window(*mouse);
    connectSession(window, *mouse);
    WindowSkin skin(window, *mouse);
    skin.connect();
    window.setMessageHandler([this](const QString& text) { messages.push_back(text); });

    EXPECT_FALSE(window.initialise());
    EXPECT_TRUE(window.hasExited());
    ASSERT_FALSE(messages.empty());
    // Only the two ends of the message are compared, as the folder between them differs from run
    // to run.
    EXPECT_TRUE(messages.front().startsWith(QStringLiteral("Configuration file not found: ")) &&
                messages.front().endsWith(QStringLiteral("skin_color_en.ini")))
        << messages.front().toStdString();
    // The null pointer shows the order of the start steps: layouts are loaded before the mouse is
    // opened, so a broken skin leaves the device alone.
    EXPECT_EQ(mouse->simulatedMouse(), nullptr) << "the mouse was never opened";
    EXPECT_FALSE(fs::exists(log));
}

TEST_F(WindowWithMouse, ScreenshotsOfEveryPageNeedNoDisplay) {
    copyMacroFiles();
    const fs::path shots = fs::path(temp.path().toStdString()) / "shots";
    QProcess program;
    // Copied after SetUp has changed the environment, so the child process also uses the temporary
    // runtime folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these three variables the program finds no display and no preset Qt platform, and
    // has to manage on its own.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    program.setProcessEnvironment(env);
    program.start(MDX_BINARY, {"--screenshot", QString::fromStdString(shots.string()), "--data-dir",
                               QString::fromStdString(data.string())});
    // The limit is in milliseconds, so a hanging program fails the test after 30 seconds.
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
