// A real click on a function caption to the function menu's first frame (target p99 under
// 16 ms), on X11 (Xvfb) and on Wayland (a headless sway) in the same run, side by side. The
// clicks and moves are real input (xdotool; the tests' virtual pointer on sway); the time runs
// from the moment the program takes the event to the end of the frame it causes (its paint and
// the hand-over of the buffer to the display server). Baselines of the same run: a click on a
// profile button, which repaints the main window only, and for the hover on Wayland (target p99
// under 4 ms) the same moves with the whole window repainted.
//
// The program runs itself once per display server (as the user sway runs as, when it is root).
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPaintEvent>
#include <QProcess>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/function_menu.h"
#include "gui_window_support.h"
#include "percentile.h"
#include "skin/page_areas.h"
#include "support/sway_session.h"
#include "support/xvfb_server.h"
#include "wl_pointer_path.h"

namespace {

using namespace mdx;
using Clock = std::chrono::steady_clock;

constexpr const char* kChildRun = "MDX_BENCH_MENU_CHILD";
constexpr const char* kPointerProgram = "MDX_BENCH_WL_POINTER";
constexpr int kClicks = 60;
constexpr int kMoves = 200;

// From an input event the main window takes to the end of the first paint of a watched widget
// (with the flush that follows it in the same turn of the event loop).
class FrameClock : public QObject {
  public:
    QEvent::Type startsOn = QEvent::MouseButtonPress;
    std::function<bool(QObject*)> watched;
    std::optional<Clock::time_point> inputAt;
    std::optional<double> millis;
    QRegion painted;
    QWidget* window = nullptr;
    std::function<void()> onFrame;
    // Called as the input arrives, before the window acts on it.
    std::function<void()> onInput;

    void arm() {
        inputAt.reset();
        millis.reset();
        painted = QRegion();
    }

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        const QEvent::Type type = event->type();
        // Quick clicks at one place arrive as double clicks, which the window takes as presses.
        const bool starts = type == startsOn || (startsOn == QEvent::MouseButtonPress &&
                                                 type == QEvent::MouseButtonDblClick);
        if (object == window && !inputAt && starts) {
            inputAt = Clock::now();
            if (onInput) {
                onInput();
            }
        }
        if (type == QEvent::Paint && inputAt && !millis && watched && watched(object)) {
            painted += static_cast<QPaintEvent*>(event)->region();
            QTimer::singleShot(0, this, [this] {
                millis = std::chrono::duration<double, std::milli>(Clock::now() - *inputAt).count();
                if (onFrame) {
                    onFrame();
                }
            });
        }
        return false;
    }
};

// The pointer of the display server the program runs on, moved to screen positions.
class Pointer {
  public:
    virtual ~Pointer() = default;
    virtual bool command(const QString& line) = 0;  // "move X Y", "click left"
};

// Runs a program while the event loop goes on.
bool runAlongside(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    while (process.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// XTest input reaches the server in order: a click after a move lands where the move went.
// (xdotool's --sync would wait for ever for a move to where the pointer already is.)
class XdotoolPointer final : public Pointer {
  public:
    bool command(const QString& line) override {
        const QStringList words = line.split(' ');
        if (words[0] == "move") {
            return runAlongside("xdotool", {"mousemove", words[1], words[2]});
        }
        return runAlongside("xdotool", {"click", "1"});
    }
};

class VirtualPointer final : public Pointer {
  public:
    VirtualPointer() {
        process_.start(qEnvironmentVariable(kPointerProgram), {});
        ready_ = awaitLine("ready");
        if (!ready_) {
            std::fprintf(stderr, "the virtual pointer did not start: %s %s\n",
                         qPrintable(process_.errorString()),
                         process_.readAllStandardError().constData());
        }
    }
    ~VirtualPointer() override {
        process_.closeWriteChannel();
        process_.waitForFinished(test::kPatienceMs);
    }
    bool command(const QString& line) override {
        process_.write(line.toUtf8() + "\n");
        return ready_ && awaitLine("ok");
    }

  private:
    bool awaitLine(const QByteArray& expected) {
        while (!process_.canReadLine()) {
            if (process_.state() == QProcess::NotRunning) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return process_.readLine().trimmed() == expected;
    }

    QProcess process_;
    bool ready_ = false;
};

// Where the compositor put the window of this process (Wayland clients cannot know).
std::optional<QPoint> swayWindowCorner() {
    QProcess tree;
    tree.start("swaymsg", {"-r", "-t", "get_tree"});
    tree.waitForFinished(test::kPatienceMs);
    std::vector<QJsonObject> nodes{QJsonDocument::fromJson(tree.readAllStandardOutput()).object()};
    while (!nodes.empty()) {
        const QJsonObject node = nodes.back();
        nodes.pop_back();
        if (node["pid"].toInteger() == QCoreApplication::applicationPid()) {
            const QJsonObject rect = node["rect"].toObject();
            return QPoint(rect["x"].toInt(), rect["y"].toInt());
        }
        for (const char* children : {"nodes", "floating_nodes"}) {
            for (const QJsonValue child : node[children].toArray()) {
                nodes.push_back(child.toObject());
            }
        }
    }
    return std::nullopt;
}

// Repeats act, each time until the clock has a figure; the figures in ms.
std::vector<double> measure(FrameClock& clock, int times, const std::function<bool(int)>& act,
                            const std::function<void()>& after = {}) {
    std::vector<double> figures;
    for (int i = 0; i < times; ++i) {
        clock.arm();
        QEventLoop waiting;
        clock.onFrame = [&waiting] { waiting.quit(); };
        QTimer::singleShot(test::kPatienceMs, &waiting, &QEventLoop::quit);
        if (!act(i)) {
            std::fprintf(stderr, "the pointer did not answer\n");
            break;
        }
        if (!clock.millis) {
            waiting.exec();
        }
        clock.onFrame = nullptr;
        if (!clock.millis) {
            std::fprintf(stderr, "no frame followed the input\n");
            break;
        }
        figures.push_back(*clock.millis);
        if (after) {
            after();
        }
    }
    return figures;
}

void printFigures(const char* what, const std::vector<double>& figures, long pixels = 0) {
    std::printf("figure %s %.4f %.4f %zu %ld\n", what, bench::percentile(figures, 0.5),
                bench::percentile(figures, 0.99), figures.size(), pixels);
}

// One display server: clicks on a caption and on profile buttons, then hovers.
int runChild(bool wayland) {
    // The window's session moves XDG_RUNTIME_DIR to a folder of its own: the display's socket
    // is named by its full path for the virtual pointer.
    const QByteArray display = qgetenv("WAYLAND_DISPLAY");
    if (wayland && !display.startsWith('/')) {
        qputenv("WAYLAND_DISPLAY", qgetenv("XDG_RUNTIME_DIR") + '/' + display);
    }
    bench::StartedWindow started;
    if (!started.started) {
        std::fprintf(stderr, "the start sequence ended\n");
        return 1;
    }
    app::MainWindow& window = *started.window;
    std::optional<QPoint> corner = window.mapToGlobal(QPoint(0, 0));
    if (wayland) {
        // Listed once the compositor has mapped it.
        test::waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return (corner = swayWindowCorner()).has_value();
            },
            std::chrono::milliseconds(100));
    }
    if (!corner) {
        std::fprintf(stderr, "the window is not in sway's tree\n");
        return 1;
    }
    std::unique_ptr<Pointer> pointer;
    if (wayland) {
        pointer = std::make_unique<VirtualPointer>();
    } else {
        pointer = std::make_unique<XdotoolPointer>();
    }
    const auto& layouts = started.skin->layouts();
    const auto centreOf = [&](const skin::LayoutArea& area) {
        return *corner + QPoint(area.x + area.width / 2, area.y + area.height / 2);
    };
    const auto moveTo = [&](QPoint at) {
        return pointer->command(QStringLiteral("move %1 %2").arg(at.x()).arg(at.y()));
    };
    const auto clickAt = [&](QPoint at) { return moveTo(at) && pointer->command("click left"); };

    FrameClock clock;
    clock.window = &window;
    qApp->installEventFilter(&clock);

    // The menu of button 2 (not the only primary click: no warning first).
    clock.startsOn = QEvent::MouseButtonPress;
    clock.watched = [](QObject* object) { return qobject_cast<app::FunctionMenu*>(object); };
    const QPoint caption = centreOf(layouts.mainLayout[skin::kFirstFunctionArea + 1]);
    printFigures("menu", measure(
                             clock, kClicks, [&](int) { return clickAt(caption); },
                             [&] {
                                 started.skin->hooks().closeFunctionMenu();
                                 QCoreApplication::processEvents();
                             }));

    clock.watched = [&window](QObject* object) { return object == &window; };
    printFigures("profile", measure(clock, kClicks, [&](int i) {
                     return clickAt(centreOf(layouts.mainLayout[i % 2 == 0 ? 4 : 5]));
                 }));

    // Between two captions: each move changes the hovered area.
    const QPoint hover[2] = {centreOf(layouts.mainLayout[27]), centreOf(layouts.mainLayout[28])};
    clock.startsOn = QEvent::MouseMove;
    long pixels = 0;
    const auto hovers = [&](bool wholeWindow) {
        pixels = 0;
        clock.onInput = [&] {
            if (wholeWindow) {
                window.update();
            }
        };
        return measure(
            clock, kMoves, [&](int i) { return moveTo(hover[i % 2]); },
            [&] { pixels += bench::regionPixels(clock.painted); });
    };
    std::vector<double> own = hovers(false);
    printFigures("hover", own, pixels / std::max<long>(1, long(own.size())));
    std::vector<double> whole = hovers(true);
    printFigures("hover-whole", whole, pixels / std::max<long>(1, long(whole.size())));
    return 0;
}

struct Figures {
    double p50 = 0;
    double p99 = 0;
    std::size_t count = 0;
    long pixels = 0;
};

std::map<std::string, Figures> readFigures(const QByteArray& output) {
    std::map<std::string, Figures> figures;
    std::istringstream lines(output.toStdString());
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string tag;
        std::string what;
        Figures read;
        if (words >> tag >> what >> read.p50 >> read.p99 >> read.count >> read.pixels &&
            tag == "figure") {
            figures[what] = read;
        }
    }
    return figures;
}

std::map<std::string, Figures> onXvfb() {
    test::XvfbServer xvfb("1280x1024x24");
    if (xvfb.display().empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return {};
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(xvfb.display()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert(kChildRun, "x11");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    child.waitForFinished(-1);
    return readFigures(child.readAllStandardOutput());
}

std::map<std::string, Figures> onSway() {
    if (const QString missing = test::SwaySession::missingTool(); !missing.isEmpty()) {
        std::fprintf(stderr, "no Wayland run: %s\n", qPrintable(missing));
        return {};
    }
    test::SwaySession session;
    if (!session.error().isEmpty()) {
        std::fprintf(stderr, "sway: %s\n", qPrintable(session.error()));
        return {};
    }
    const QString program =
        session.install(QCoreApplication::applicationFilePath().toStdString(), "bench");
    const QString pointer = session.install(MDX_WL_POINTER, "wl-pointer");
    session.environment().insert("QT_QPA_PLATFORM", "wayland");
    session.environment().insert(kChildRun, "wayland");
    session.environment().insert(kPointerProgram, pointer);
    QProcess& child = session.start(program, {});
    child.waitForFinished(-1);
    const QByteArray output = session.output(child);
    std::map<std::string, Figures> figures = readFigures(output);
    for (const QByteArray& line : output.split('\n')) {
        if (!line.startsWith("figure ") && !line.isEmpty()) {
            std::fprintf(stderr, "Wayland run: %s\n", line.constData());
        }
    }
    return figures;
}

void printSideBySide(const std::map<std::string, Figures>& x11,
                     const std::map<std::string, Figures>& wayland) {
    const auto cell = [](const std::map<std::string, Figures>& run, const char* what,
                         double target) {
        const auto found = run.find(what);
        if (found == run.end()) {
            return std::string("no figures");
        }
        char text[160];
        std::snprintf(text, sizeof text, "p50 %6.2f ms, p99 %6.2f ms%s (%zu)", found->second.p50,
                      found->second.p99,
                      target <= 0                  ? ""
                      : found->second.p99 < target ? " met"
                                                   : " MISSED",
                      found->second.count);
        return std::string(text);
    };
    const auto ratio = [](const std::map<std::string, Figures>& run, const char* what,
                          const char* baseline) {
        const auto a = run.find(what);
        const auto b = run.find(baseline);
        return a == run.end() || b == run.end() || b->second.p99 <= 0
                   ? 0.0
                   : a->second.p99 / b->second.p99;
    };
    std::printf("%-34s %-40s %-40s\n", "", "X11 (Xvfb)", "Wayland (headless sway)");
    std::printf("%-34s %-40s %-40s\n", "click to the menu's first frame",
                cell(x11, "menu", 16).c_str(), cell(wayland, "menu", 16).c_str());
    std::printf("%-34s %-40s %-40s\n", "baseline: click on a profile",
                cell(x11, "profile", 0).c_str(), cell(wayland, "profile", 0).c_str());
    std::printf("%-34s %-40.1f %-40.1f\n", "ratio menu / baseline (p99)",
                ratio(x11, "menu", "profile"), ratio(wayland, "menu", "profile"));
    std::printf("%-34s %-40s %-40s\n", "hover to the next frame", cell(x11, "hover", 0).c_str(),
                cell(wayland, "hover", 4).c_str());
    std::printf("%-34s %-40s %-40s\n", "baseline: hover, whole window",
                cell(x11, "hover-whole", 0).c_str(), cell(wayland, "hover-whole", 0).c_str());
    std::printf("%-34s %-40.2f %-40.2f\n", "ratio hover / whole window (p99)",
                ratio(x11, "hover", "hover-whole"), ratio(wayland, "hover", "hover-whole"));
    for (const auto& [name, run] : {std::pair{"X11", &x11}, std::pair{"Wayland", &wayland}}) {
        const auto own = run->find("hover");
        const auto whole = run->find("hover-whole");
        if (own != run->end() && whole != run->end()) {
            std::printf("%s: a hover repaints %ld pixels, the whole window %ld\n", name,
                        own->second.pixels, whole->second.pixels);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const QByteArray child = qgetenv(kChildRun);
    if (child.isEmpty()) {
        bench::offscreenUnlessChosen();
    }
    QApplication app(argc, argv);
    if (!child.isEmpty()) {
        return runChild(child == "wayland");
    }
    const std::map<std::string, Figures> x11 = onXvfb();
    const std::map<std::string, Figures> wayland = onSway();
    printSideBySide(x11, wayland);
    return x11.empty() || wayland.empty() ? 1 : 0;
}
