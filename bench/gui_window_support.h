#pragma once

// The started window of the simulated mouse for the window benchmarks: a private data folder,
// the whole start sequence, shown, with its paints recorded and real mouse events to send.

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/start_up.h"
#include "app/window_skin.h"
#include "device/simulated_mouse.h"
#include "session/session.h"
#include "source_paths.h"

namespace mdx::bench {

namespace fs = std::filesystem;
using app::MainWindow;
using app::StartMode;
using app::WindowSkin;

// The window benchmarks run offscreen unless QT_QPA_PLATFORM names a platform (xcb under Xvfb).
inline void offscreenUnlessChosen() {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

// The pixels a region covers.
inline long regionPixels(const QRegion& region) {
    long sum = 0;
    for (const QRect& rect : region) {
        sum += long{rect.width()} * rect.height();
    }
    return sum;
}

// Sums the regions of the paint events the window gets.
class PaintRecorder : public QObject {
  public:
    QRegion painted;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

// The simulated mouse at the real mouse's pace: each feature report takes about what a USB
// control transfer of the real mouse takes.
class SlowMouse final : public Transport {
  public:
    static constexpr auto kReportTime = std::chrono::milliseconds(2);

    std::size_t inputReportLength() const override { return mouse_.inputReportLength(); }
    std::size_t featureReportLength() const override { return mouse_.featureReportLength(); }
    Status sendFeatureReport(std::span<const std::uint8_t> report) override {
        std::this_thread::sleep_for(kReportTime);
        return mouse_.sendFeatureReport(report);
    }
    ReadResult readInputReport(std::vector<std::uint8_t>& report) override {
        return mouse_.readInputReport(report);
    }
    void wake() override { mouse_.wake(); }
    void setRemovalCallback(std::function<void()> onRemoved) override {
        mouse_.setRemovalCallback(std::move(onRemoved));
    }

    static RealMouseOpener opener() {
        return [] { return MouseOpening{std::make_unique<SlowMouse>(), {}}; };
    }

  private:
    SimulatedMouse mouse_;
};

// The window of the simulated mouse (or of the mouse openReal opens), started and shown, with a
// private data folder.
struct StartedWindow {
    QTemporaryDir temp;
    fs::path data = fs::path(temp.path().toStdString()) / "data";
    std::unique_ptr<Session> session;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<WindowSkin> skin;
    bool painted = false;
    PaintRecorder recorder;

    explicit StartedWindow(RealMouseOpener openReal = {}) {
        const fs::path runtime = fs::path(temp.path().toStdString()) / "runtime";
        fs::create_directories(data);
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        for (const char* file : {"config.ini", "Macro_EN.dat", "Macro_CN.dat", "constMacro.dat"}) {
            fs::copy_file(fs::path(MDX_SOURCE_DIR) / "res" / file, data / file);
        }
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
        qputenv("XDG_CURRENT_DESKTOP", "");
        const DataPaths paths(data, fs::path(MDX_SOURCE_DIR) / "res/skins");
        session = openReal ? std::make_unique<Session>(MouseOptions{}, paths, std::move(openReal))
                           : std::make_unique<Session>(MouseOptions{true, std::nullopt}, paths);
        window = std::make_unique<MainWindow>(*session);
        // No message box in a benchmark: what the desktop refuses goes to standard error.
        window->setMessageHandler(
            [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
        session->setNotifier(window.get());
        skin = std::make_unique<WindowSkin>(*window, *session);
        window->trayIcon().setAvailabilityProbe([] { return false; });
        window->setPageSource([this](const QRegion& dirty) {
            QImage page = skin->composeWindow(dirty);
            painted = true;
            return page;
        });
        started = startUp(*window, *skin, StartMode::Window);
        window->show();
        window->installEventFilter(&recorder);
        settle();
    }
    ~StartedWindow() {
        window->exitProgram();
        session->setNotifier(nullptr);
        skin.reset();
        window.reset();
    }

    void settle() {
        painted = false;
        QCoreApplication::processEvents();
        recorder.painted = QRegion();
    }
    void send(QEvent::Type type, QPoint at) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? button : Qt::NoButton;
        QMouseEvent event(type, at, window->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &event);
    }
    void clickMain(int area) {
        const auto& rect = skin->layouts().mainLayout[area];
        const QPoint at(rect.x + rect.width / 2, rect.y + rect.height / 2);
        send(QEvent::MouseMove, at);
        send(QEvent::MouseButtonPress, at);
        send(QEvent::MouseButtonRelease, at);
        settle();
    }

    bool started = false;
};

}  // namespace mdx::bench
