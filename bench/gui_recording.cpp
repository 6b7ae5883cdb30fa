// Recording from the keyboard as one chain, on a private Xvfb: a key sent through the XTest
// extension reaches the window's keyboard grab, the recorder stores its step, and the macro
// panel shows the step's lines in the event list, painted (target: p99 under 5 ms). The
// baseline, measured in the same run, is the X server's own delivery: the same key sent to a
// bare client that holds the grab, timed until the client has read it.
//
// The private X server keeps the grab away from the desktop the benchmark is started on.

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QApplication>
#include <QEvent>
#include <QListWidget>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editable_list.h"
#include "gui_window_support.h"
#include "percentile.h"
#include "skin/page_areas.h"
#include "support/keyboard_grab.h"
#include "support/xvfb_server.h"

namespace {

using namespace mdx;
using bench::percentile;
using bench::StartedWindow;
using Clock = std::chrono::steady_clock;

// X11 keycodes of the letters A..Z in the order of their usages.
constexpr xcb_keycode_t kLetterKeycodes[] = {38, 56, 54, 40, 26, 41, 42, 43, 31, 44, 45, 46, 58,
                                             57, 32, 33, 24, 27, 39, 28, 30, 55, 25, 53, 29, 52};
// A recording holds 216 steps; a new one starts before it is full, outside the timing.
constexpr int kStepsPerRecording = 200;
constexpr int kKeys = 1000;
// A key that never arrives ends the benchmark instead of hanging it.
constexpr auto kGiveUp = std::chrono::seconds(2);

std::vector<double> chainMs;
std::vector<double> deliveryMs;

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The keyboard of the private X server, as XTest drives it: the key events are the server's
// own, delivered through grabs as a keyboard's are.
class FakeKeyboard {
  public:
    explicit FakeKeyboard(const std::string& display)
        : connection_(xcb_connect(display.c_str(), nullptr)) {}
    ~FakeKeyboard() { xcb_disconnect(connection_); }
    FakeKeyboard(const FakeKeyboard&) = delete;
    FakeKeyboard& operator=(const FakeKeyboard&) = delete;

    bool usable() const { return xcb_connection_has_error(connection_) == 0; }
    // Key n of the sequence: a press and a release of each letter in turn.
    void send(int n) {
        const bool pressed = n % 2 == 0;
        xcb_test_fake_input(connection_, pressed ? XCB_KEY_PRESS : XCB_KEY_RELEASE,
                            kLetterKeycodes[n / 2 % 26], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(connection_);
    }

  private:
    xcb_connection_t* connection_;
};

// Notes the first paint of the event list's lines after a key was sent with more lines than
// it had.
class LinesPainted : public QObject {
  public:
    explicit LinesPainted(app::EditableList& list) : list_(list) {
        list_.viewport()->installEventFilter(this);
    }
    void expectMoreThan(int lines) {
        lines_ = lines;
        shown_ = false;
    }
    bool shown() const { return shown_; }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && list_.count() > lines_) {
            shown_ = true;
        }
        return false;
    }

  private:
    app::EditableList& list_;
    int lines_ = 0;
    bool shown_ = false;
};

// The window's recording into its first macro, its panel on the advanced page.
struct RecordingWindow {
    explicit RecordingWindow(const std::string& display) : keyboard(display) {
        if (!started.started || !keyboard.usable()) {
            return;
        }
        started.clickMain(skin::kAdvancedTabArea);
        panel = started.skin->macroPanel();
        if (panel == nullptr || !panel->isVisible()) {
            return;
        }
        panel->macroList()->setCurrentRow(0);
        lines = std::make_unique<LinesPainted>(*panel->eventList());
    }
    bool startRecording() {
        if (started.skin->recording().recording()) {
            panel->record();  // stops it
        }
        panel->record();
        started.settle();
        return started.skin->recording().recording();
    }

    // From the key sent to the painted event list; nothing when it never showed.
    std::optional<double> keyToShownMs(int n) {
        lines->expectMoreThan(panel->eventList()->count());
        bool gaveUp = false;
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [&] { gaveUp = true; });
        giveUp.start(kGiveUp);
        const auto start = Clock::now();
        keyboard.send(n);
        while (!lines->shown() && !gaveUp) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const double ms = millisSince(start);
        if (gaveUp) {
            return std::nullopt;
        }
        return ms;
    }

    StartedWindow started;
    FakeKeyboard keyboard;
    app::MacroPanel* panel = nullptr;
    std::unique_ptr<LinesPainted> lines;
};

void BM_KeyToStepShownInTheEventList(benchmark::State& state, const std::string& display) {
    RecordingWindow rig(display);
    if (!rig.lines) {
        state.SkipWithError("the window or the fake keyboard did not start");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        if (n % kStepsPerRecording == 0) {
            state.PauseTiming();
            const bool recording = rig.startRecording();
            state.ResumeTiming();
            if (!recording) {
                state.SkipWithError("the recording did not start (keyboard grab refused)");
                return;
            }
        }
        const std::optional<double> ms = rig.keyToShownMs(n++);
        if (!ms) {
            state.SkipWithError("a key never reached the event list");
            return;
        }
        state.SetIterationTime(*ms / 1e3);
        chainMs.push_back(*ms);
    }
    rig.panel->record();
}

// The bare client: its own connection holds the grab and reads the fake keyboard's keys.
void BM_XServerDelivery(benchmark::State& state, const std::string& display) {
    FakeKeyboard keyboard(display);
    xcb_connection_t* client = xcb_connect(display.c_str(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(client)).data->root;
    if (!keyboard.usable() || test::grabKeyboard(client, root) != XCB_GRAB_STATUS_SUCCESS) {
        state.SkipWithError("the bare client could not grab the keyboard");
        xcb_disconnect(client);
        return;
    }
    int n = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        keyboard.send(n++);
        bool read = false;
        while (!read) {
            xcb_generic_event_t* event = xcb_wait_for_event(client);
            if (event == nullptr) {
                break;
            }
            const std::uint8_t type = event->response_type & 0x7F;
            read = type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE;
            std::free(event);
        }
        if (!read) {
            state.SkipWithError("the X server went away");
            break;
        }
        const double ms = millisSince(start);
        state.SetIterationTime(ms / 1e3);
        deliveryMs.push_back(ms);
    }
    xcb_disconnect(client);
}

}  // namespace

int main(int argc, char** argv) {
    test::XvfbServer xvfb;
    if (xvfb.display().empty()) {
        std::fprintf(stderr, "bench_gui_recording: Xvfb did not start\n");
        return 1;
    }
    qputenv("DISPLAY", QByteArray::fromStdString(xvfb.display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The window picks its key capture from the session: this one is X11.
    qputenv("XDG_SESSION_TYPE", "x11");
    qunsetenv("WAYLAND_DISPLAY");
    QApplication application(argc, argv);

    benchmark::RegisterBenchmark("BM_KeyToStepShownInTheEventList", BM_KeyToStepShownInTheEventList,
                                 xvfb.display())
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(kKeys);
    benchmark::RegisterBenchmark("BM_XServerDelivery", BM_XServerDelivery, xvfb.display())
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(kKeys);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (!chainMs.empty() && !deliveryMs.empty()) {
        const double p50 = percentile(chainMs, 0.50);
        const double p99 = percentile(chainMs, 0.99);
        const double baseP50 = percentile(deliveryMs, 0.50);
        const double baseP99 = percentile(deliveryMs, 0.99);
        std::printf(
            "key event to step shown in the event list (Xvfb, keyboard grab): p50 %.2f ms, p99 "
            "%.2f ms over %zu keys; X server delivery to a bare client: p50 %.3f ms, p99 %.3f "
            "ms; ratio p50 %.1fx, p99 %.1fx (target: p99 under 5 ms: %s)\n",
            p50, p99, chainMs.size(), baseP50, baseP99, p50 / baseP50, p99 / baseP99,
            p99 < 5.0 ? "met" : "missed");
    }
    return 0;
}
