#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/device_session.h"
#include "app/main_window.h"
#include "device/simulated_mouse.h"
#include "platform/ini.h"

namespace mdx::app {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> featureReports(const fs::path& log) {
    std::vector<std::string> reports;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find("\"data\": \"");
        if (line.find("\"feature\"") != std::string::npos && at != std::string::npos) {
            reports.push_back(line.substr(at + 9, 16));
        }
    }
    return reports;
}

// A data folder with the shipped config.ini (language and pointer speed set per test), the
// window and the session of the simulated mouse, as the program wires them.
class WindowWithMouse : public ::testing::Test {
  protected:
    QTemporaryDir temp;
    fs::path data = fs::path(temp.path().toStdString()) / "data";
    fs::path log = fs::path(temp.path().toStdString()) / "reports.jsonl";
    std::vector<QString> messages;

    void SetUp() override {
        fs::create_directories(data);
        fs::copy_file(fs::path(MDX_SOURCE_DIR) / "res/config.ini", data / "config.ini");
        const fs::path runtime = fs::path(temp.path().toStdString()) / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
        qputenv("XDG_CURRENT_DESKTOP", "");
    }

    void setLanguage(const char* value) {
        ASSERT_TRUE(ini::writeString(data / "config.ini", "Init", "VER_SEL", value));
    }

    int desktopPointerSpeed() {
        return ini::readInt(simulatedDesktopFile(data), "Desktop", "MouseSpeed", 16);
    }

    std::unique_ptr<DeviceSession> session(bool simulate, RealMouseOpener openReal) {
        return std::make_unique<DeviceSession>(MouseOptions{simulate, log},
                                               DataPaths(data, data / "skins"), openReal);
    }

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
        fs::remove(log);
        setLanguage(c.verSel);
        auto mouse = session(true, noRealMouse());
        CMDX_GMouseDlg window(*mouse);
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

        window.ExitDriver();
        const auto reports = featureReports(log);
        ASSERT_EQ(reports.size(), 16u);
        EXPECT_EQ(reports.back(), "0720000000000000");
        EXPECT_EQ(desktopPointerSpeed(), 10);
        EXPECT_FALSE(window.trayIcon().isAdded());
    }
}

TEST_F(WindowWithMouse, WithoutAMouseThePromptShowsAndNothingIsSent) {
    setLanguage("1");
    auto mouse = session(false, noRealMouse());
    CMDX_GMouseDlg window(*mouse);
    connectSession(window, *mouse);
    window.setMessageHandler([this](const QString& text) { messages.push_back(text); });
    int exits = 0;
    QObject::connect(&window, &CMDX_GMouseDlg::driverExited, [&exits] { ++exits; });

    EXPECT_FALSE(window.initialise());
    EXPECT_EQ(messages,
              (std::vector<QString>{QStringLiteral("Please plug-in【MIRODEX】USB Mouse")}));
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(window.trayIcon().isAdded());
    EXPECT_FALSE(fs::exists(log)) << "no report, no log";
}

TEST_F(WindowWithMouse, RemovingTheMouseEndsTheProgram) {
    auto mouse = session(true, noRealMouse());
    CMDX_GMouseDlg window(*mouse);
    connectSession(window, *mouse);
    ASSERT_TRUE(window.initialise());
    int exits = 0;
    QObject::connect(&window, &CMDX_GMouseDlg::driverExited, [&exits] { ++exits; });
    mouse->simulatedMouse()->unplug();
    QCoreApplication::processEvents();
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(window.hasExited());
    EXPECT_EQ(desktopPointerSpeed(), 10);
}

}  // namespace
}  // namespace mdx::app
