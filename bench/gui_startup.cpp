// Start-up of the window with the simulated mouse: the time from nothing to the first painted
// frame (target under 300 ms), against an empty window's first frame as the baseline; and the
// resident memory of the real program after start (target under 60 MB), against a bare Qt
// process (this one, right after creating its QApplication) as the baseline.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/application.h"
#include "app/main_window.h"
#include "app/start_up.h"
#include "app/window_skin.h"
#include "session/session.h"
#include "source_paths.h"
#include "support/summary_reporter.h"

namespace {

namespace fs = std::filesystem;

// SetIterationTime expects seconds as a double, whatever tick the steady clock uses.
double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Reads the VmRSS line of the process's status file. For "VmRSS: 51200 kB", substr(6) drops the
// label, and stol skips the blanks and stops before the unit, giving 51200. The result is -1 when
// the file cannot be opened or has no such line.
long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// A private data and runtime folder with the shipped files, for the whole run.
struct Folders {
    // Has to stay the first member, because the initialisers of the two paths below read it. Its
    // destructor removes the folder with everything in it.
    QTemporaryDir temp;
    fs::path data = fs::path(temp.path().toStdString()) / "data";
    fs::path runtime = fs::path(temp.path().toStdString()) / "runtime";

    Folders() {
        fs::create_directories(data);
        fs::create_directories(runtime);
        // The XDG rules require the runtime folder to be accessible to its owner alone.
        fs::permissions(runtime, fs::perms::owner_all);
        const fs::path res = fs::path(MDX_SOURCE_DIR) / "res";
        for (const char* file : {"config.ini", "Macro_EN.dat", "Macro_CN.dat", "constMacro.dat"}) {
            fs::copy_file(res / file, data / file, fs::copy_options::overwrite_existing);
        }
        // These variables change this process's own environment, so the sessions created here see
        // them and the program started by the memory benchmark inherits them.
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((data / "config").string()));
        qputenv("XDG_CURRENT_DESKTOP", "");
    }
};

// Created on the first call. The call in main does that before the benchmarks run, so copying the
// files is not part of a measurement.
Folders& folders() {
    static Folders instance;
    return instance;
}

// Spins the event loop until painted() is true.
template <class Painted>
void waitForPaint(Painted painted) {
    // There is no time limit, so the caller must have shown a window that will be painted. The 5
    // ms bounds one round of event handling before the condition is tested again.
    while (!painted()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Set once in main before any window exists, and read later by the memory benchmark.
long bareQtKiB = 0;

void BM_EmptyWindowFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        struct Window : QWidget {
            bool painted = false;
            void paintEvent(QPaintEvent*) override { painted = true; }
        } window;
        // The same size as the real window's default, so both first frames cover a comparable
        // area.
        window.resize(mdx::app::MainWindow::kDefaultSize);
        window.show();
        waitForPaint([&] { return window.painted; });
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - start));
    }
}

// The session is declared before the window and the skin, so it is destroyed after them. Building
// all three is inside the measured time; tearing them down is not, because the time is recorded
// first.
void BM_StartToFirstFrame(benchmark::State& state) {
    using namespace mdx;
    using namespace mdx::app;
    const DataPaths paths(folders().data, fs::path(MDX_SOURCE_DIR) / "res/skins");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Session session(MouseOptions{true, std::nullopt}, paths);
        MainWindow window(session);
        session.setNotifier(&window);
        WindowSkin skin(window, session);
        window.trayIcon().setAvailabilityProbe([] { return false; });
        bool painted = false;
        // The flag is set before the page is composed, but the waiting loop tests it only after
        // the paint has returned, so the composing is still counted.
        window.setPageSource([&](const QRegion&) {
            painted = true;
            return skin.composePage(skin::Page::Main);
        });
        if (!startUp(window, skin, StartMode::Window)) {
            state.SkipWithError("the start sequence ended");
            return;
        }
        window.show();
        waitForPaint([&] { return painted; });
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - start));
        window.exitProgram();
        // The session outlives the window, so it must let go of the pointer before the window is
        // destroyed.
        session.setNotifier(nullptr);
    }
}

// With manual time only the value given to SetIterationTime counts, which leaves out each
// iteration's clean-up.
BENCHMARK(BM_EmptyWindowFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The real program, started with the simulated mouse; its memory once the profile is applied
// and the window painted.
void BM_ResidentMemoryAfterStart(benchmark::State& state) {
    const long bareQt = bareQtKiB;
    const QString log = QString::fromStdString((folders().data / "reports.jsonl").string());
    long programKiB = 0;
    for (auto _ : state) {
        // Lines left from an earlier run would count towards the fifteen and end the wait too
        // early.
        QFile::remove(log);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        // The program is located relative to the benchmark's own executable, so the working
        // directory does not matter.
        program.start(QCoreApplication::applicationDirPath() + "/../src/mdx-gmouse-dev",
                      {"--simulate", "--report-log", log, "--data-dir",
                       QString::fromStdString(folders().data.string())});
        program.waitForStarted();
        QElapsedTimer timer;
        timer.start();
        // Fifteen reports mean the start sequence reached applyProfile; give the window its
        // first frames after that.
        while (timer.elapsed() < 10000) {
            // The log is reopened and counted afresh on each round. Counting newlines ignores a
            // report still being written: fourteen whole lines and a partial one make 14. After
            // ten seconds the loop ends whatever the count.
            QFile file(log);
            if (file.open(QFile::ReadOnly) && file.readAll().count('\n') >= 15) {
                break;
            }
            QThread::msleep(20);
        }
        QThread::msleep(300);
        // Has to be read while the program still runs, since an ended process no longer has a
        // VmRSS line.
        programKiB = residentKiB(pid_t(program.processId()));
        kill(pid_t(program.processId()), SIGTERM);
        program.waitForFinished(5000);
    }
    state.counters["program_MiB"] = double(programKiB) / 1024;
    state.counters["bare_qt_MiB"] = double(bareQt) / 1024;
    // The reading is -1 when it failed, so the ratio is formed only from a positive baseline and
    // is 0 otherwise.
    state.counters["ratio"] = bareQt > 0 ? double(programKiB) / double(bareQt) : 0;
    std::printf(
        "resident memory after start: %.1f MiB (target < 60 MiB), bare Qt process "
        "%.1f MiB, ratio %.2f\n",
        double(programKiB) / 1024, double(bareQt) / 1024,
        bareQt > 0 ? double(programKiB) / double(bareQt) : 0.0);
}

// The result is in the counters. The reported time mostly reflects the waiting and polling.
BENCHMARK(BM_ResidentMemoryAfterStart)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Iterations close their windows one after another, and closing the last one must not ask the
    // application to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    // Taken before the folders and the first window are created, so it covers little more than Qt
    // itself.
    bareQtKiB = residentKiB(getpid());
    folders();
    benchmark::Initialize(&argc, argv);
    mdx::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The start figure against the empty window, once both ran.
    const double start = reporter.milliseconds("BM_StartToFirstFrame");
    const double emptyWindow = reporter.milliseconds("BM_EmptyWindowFirstFrame");
    // A benchmark left out by a command-line filter has no time to compare, and the check also
    // keeps the division away from zero.
    if (start > 0 && emptyWindow > 0) {
        std::printf(
            "start to first frame: %.1f ms (target < 300 ms), empty window %.1f ms, ratio %.1f\n",
            start, emptyWindow, start / emptyWindow);
    }
    benchmark::Shutdown();
    return 0;
}
