// DPI button to desktop notice: from the simulated mouse's press of its DPI Up button (the
// input report telling the new stage) to the Notify call received by a notification server on
// a private bus, through the session, the notices' listener and their thread. Split in two:
// the session's part (press to the listeners being told, before the stage is stored in
// config.ini) and the notices' part (told to Notify received). The baseline, in the same run on
// the same bus, is one bare sd-bus method call's round trip to that server.

#include <benchmark/benchmark.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "device/simulated_mouse.h"
#include "session/session.h"
#include "session/state_notices.h"
#include "source_paths.h"
#include "support/fake_notification_server.h"
#include "support/median_and_tail.h"
#include "support/patience.h"
#include "support/private_bus.h"
#include "support/run_benchmarks.h"
#include "support/session_data.h"
#include "support/temp_dir.h"

namespace mdx::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kPresses = 300;
// The shipped profile 1: button 5 is DPI Up, its four stages are on.
constexpr int kDpiUpButton = 5;

MedianAndTail notice;
MedianAndTail toListeners;
MedianAndTail toNotify;
MedianAndTail roundTrip;

// Notes when the session tells its listeners of a change; told before the notices.
class ToldAt final : public ResidentStateListener {
  public:
    void stateChanged(const ResidentState&, const ResidentState&, ChangeSource) override {
        const std::lock_guard lock(mutex_);
        told_ = std::chrono::steady_clock::now();
    }
    std::chrono::steady_clock::time_point told() {
        const std::lock_guard lock(mutex_);
        return told_;
    }

  private:
    std::mutex mutex_;
    std::chrono::steady_clock::time_point told_;
};

void summarise(std::vector<double> samples, MedianAndTail& result) {
    result.p50Us = percentile(samples, 0.50);
    result.p99Us = percentile(std::move(samples), 0.99);
}

double microsecondsSince(std::chrono::steady_clock::time_point start,
                         std::chrono::steady_clock::time_point end) {
    return std::chrono::duration<double, std::micro>(end - start).count();
}

void dpiPressToNotify(benchmark::State& state) {
    const test::TempDir dir;
    const test::ScopedRuntimeDir runtime(dir / "runtime");
    const fs::path data = dir / "data";
    test::copyShippedDataFiles(data);
    const test::PrivateBus bus;
    test::FakeNotificationServer server(bus.address());
    Session session(MouseOptions{true, {}}, DataPaths(data, fs::path(MDX_SOURCE_DIR) / "res/skins"),
                    test::noRealMouse);
    session.startWorkers();
    session.loadSettings();
    session.loadMacros();
    if (!server.serving() || !session.openMouse() || !session.applyStored(ChangeSource::Start)) {
        state.SkipWithError("no private bus or no simulated mouse");
        return;
    }
    ToldAt toldAt;
    StateNotices notices(data / "config.ini", bus.address());
    session.addStateListener(&toldAt);
    session.addStateListener(&notices);
    SimulatedMouse& mouse = *session.simulatedMouse();

    std::vector<double> latencies;
    std::vector<double> sessionPart;
    std::vector<double> noticesPart;
    for (auto _ : state) {
        // A press while the last switch is still being stored is not followed, as with the mouse.
        if (!test::waitUntil([&] { return session.actionState().executorBusy.load() == 0; },
                             std::chrono::milliseconds(1))) {
            state.SkipWithError("the last switch was never stored");
            break;
        }
        const std::size_t before = server.count();
        const auto pressed = std::chrono::steady_clock::now();
        mouse.press(kDpiUpButton);
        mouse.release(kDpiUpButton);
        const std::vector<test::ReceivedNotice> received = server.notices(before + 1);
        if (received.size() <= before) {
            state.SkipWithError("no notice came");
            break;
        }
        const double latency = microsecondsSince(pressed, received[before].received);
        latencies.push_back(latency);
        sessionPart.push_back(microsecondsSince(pressed, toldAt.told()));
        noticesPart.push_back(microsecondsSince(toldAt.told(), received[before].received));
        state.SetIterationTime(latency / 1e6);
    }
    session.removeStateListener(&notices);
    session.removeStateListener(&toldAt);
    session.exitSequence();
    report(state, latencies, notice);
    summarise(sessionPart, toListeners);
    summarise(noticesPart, toNotify);
}

void busRoundTrip(benchmark::State& state) {
    const test::PrivateBus bus;
    test::FakeNotificationServer server(bus.address());
    sd_bus* client = nullptr;
    sd_bus_new(&client);
    sd_bus_set_address(client, bus.address().c_str());
    sd_bus_set_bus_client(client, 1);
    if (!server.serving() || sd_bus_start(client) < 0) {
        sd_bus_flush_close_unref(client);
        state.SkipWithError("no private bus");
        return;
    }
    std::vector<double> latencies;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_call_method(client, "org.freedesktop.Notifications",
                           "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                           "GetCapabilities", &error, &reply, "");
        const double latency = microsecondsSince(start, std::chrono::steady_clock::now());
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        latencies.push_back(latency);
        state.SetIterationTime(latency / 1e6);
    }
    sd_bus_flush_close_unref(client);
    report(state, latencies, roundTrip);
}

BENCHMARK(busRoundTrip)->Iterations(kPresses)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(dpiPressToNotify)->Iterations(kPresses)->UseManualTime()->Unit(benchmark::kMicrosecond);

void printSummary() {
    if (notice.p99Us <= 0 || roundTrip.p99Us <= 0) {
        return;
    }
    std::printf(
        "DPI press to Notify: p50 %.1f us, p99 %.1f us; bare bus round trip p50 %.1f us, p99 "
        "%.1f us; ratio (notice / round trip) p50 %.1fx, p99 %.1fx (target: p99 under 5000 us)\n",
        notice.p50Us, notice.p99Us, roundTrip.p50Us, roundTrip.p99Us,
        notice.p50Us / roundTrip.p50Us, notice.p99Us / roundTrip.p99Us);
    std::printf(
        "  of which press to the listeners told p50 %.1f us, p99 %.1f us; told to Notify "
        "received p50 %.1f us, p99 %.1f us (%.1fx the round trip at p99)\n",
        toListeners.p50Us, toListeners.p99Us, toNotify.p50Us, toNotify.p99Us,
        toNotify.p99Us / roundTrip.p99Us);
}

}  // namespace
}  // namespace mdx::bench

MDX_BENCHMARK_MAIN_WITH_SUMMARY(mdx::bench::printSummary)
