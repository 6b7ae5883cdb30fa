#pragma once

// A data folder with the shipped config.ini and macro files, and the window with its skin and a
// session of the simulated mouse (or of no mouse), wired as the program wires them. Messages the
// window would show in a box are collected instead.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/start_up.h"
#include "app/window_skin.h"
#include "ini/ini.h"
#include "session/session.h"
#include "source_paths.h"
#include "support/report_log.h"

namespace mdx::app {

namespace fs = std::filesystem;
using test::featureReports;

// The window of one session; the session is destroyed after the window.
struct WindowRig {
    std::unique_ptr<Session> session;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<WindowSkin> skin;
    std::vector<QString> messages;
    int exits = 0;

    WindowRig(MouseOptions options, DataPaths paths, RealMouseOpener openReal)
        : session(
              std::make_unique<Session>(std::move(options), std::move(paths), std::move(openReal))),
          window(std::make_unique<MainWindow>(*session)),
          skin(std::make_unique<WindowSkin>(*window, *session)) {
        session->setNotifier(window.get());
        window->setMessageHandler([this](const QString& text) { messages.push_back(text); });
        window->trayIcon().setAvailabilityProbe([] { return true; });
        QObject::connect(window.get(), &MainWindow::programExited, [this] { ++exits; });
    }
    ~WindowRig() {
        session->setNotifier(nullptr);
        skin.reset();
        window.reset();
    }

    bool start(StartMode mode = StartMode::Window) { return startUp(*window, *skin, mode); }
};

class WindowFixture : public ::testing::Test {
  protected:
    QTemporaryDir temp;
    fs::path data = fs::path(temp.path().toStdString()) / "data";
    fs::path log = fs::path(temp.path().toStdString()) / "reports.jsonl";

    void SetUp() override {
        fs::create_directories(data);
        fs::copy_file(fs::path(MDX_SOURCE_DIR) / "res/config.ini", data / "config.ini");
        for (const char* file : {"Macro_EN.dat", "Macro_CN.dat", "constMacro.dat"}) {
            fs::copy_file(fs::path(MDX_SOURCE_DIR) / "res" / file, data / file);
        }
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

    static RealMouseOpener noRealMouse() {
        return [] { return MouseOpening{nullptr, MouseProblem::other("no mouse in this test")}; };
    }

    std::unique_ptr<WindowRig> rig(bool simulate,
                                   fs::path skins = fs::path(MDX_SOURCE_DIR) / "res/skins",
                                   RealMouseOpener openReal = noRealMouse()) {
        return std::make_unique<WindowRig>(MouseOptions{simulate, log}, DataPaths(data, skins),
                                           std::move(openReal));
    }
};

// The started and shown English window of the simulated mouse.
class StartedWindowFixture : public WindowFixture {
  protected:
    std::unique_ptr<WindowRig> mouse;
    MainWindow* window = nullptr;
    WindowSkin* skin = nullptr;
    // "KeepRunning" on in config.ini before the start.
    bool keepRunning = false;

    void SetUp() override {
        WindowFixture::SetUp();
        setLanguage("1");
        if (keepRunning) {
            ASSERT_TRUE(ini::writeString(data / "config.ini", "Options", "KeepRunning", "1"));
        }
        mouse = rig(true);
        window = mouse->window.get();
        skin = mouse->skin.get();
        ASSERT_TRUE(mouse->start());
        window->show();
    }
    void TearDown() override { mouse.reset(); }
};

}  // namespace mdx::app
