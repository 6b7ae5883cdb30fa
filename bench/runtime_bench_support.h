#pragma once

// Shared pieces of the runtime benchmarks: a transport that timestamps what passes through it,
// the 2 ms polling workers of the original design as the baseline, percentiles, and the
// collaborators the executor needs but the benchmarks do not look at.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "device/transport.h"
#include "macro/macro_store.h"
#include "macro/notifier.h"
#include "percentile.h"
#include "runtime/action_executor.h"
#include "runtime/button_workers.h"
#include "runtime/device_event_reader.h"
#include "runtime/device_link_output.h"
#include "runtime/follow_up_store.h"
#include "system/program_launcher.h"

namespace mdx::bench {

using Clock = std::chrono::steady_clock;

// Passes everything to inner and notes when input reports were delivered and feature reports
// sent.
class TimingTransport final : public Transport {
  public:
    explicit TimingTransport(Transport& inner) : inner_(inner) {}

    std::size_t inputReportLength() const override { return inner_.inputReportLength(); }
    std::size_t featureReportLength() const override { return inner_.featureReportLength(); }
    Status sendFeatureReport(std::span<const std::uint8_t> report) override {
        const auto now = Clock::now();
        {
            std::lock_guard lock(lock_);
            sent_.push_back({now, std::vector<std::uint8_t>(report.begin(), report.end())});
        }
        sentChanged_.notify_all();
        return inner_.sendFeatureReport(report);
    }
    ReadResult readInputReport(std::vector<std::uint8_t>& report) override {
        const ReadResult result = inner_.readInputReport(report);
        if (result == ReadResult::Report) {
            std::lock_guard lock(lock_);
            lastDelivery_ = Clock::now();
        }
        return result;
    }
    void wake() override { inner_.wake(); }
    void setRemovalCallback(std::function<void()> onRemoved) override {
        inner_.setRemovalCallback(std::move(onRemoved));
    }

    struct Sent {
        Clock::time_point at;
        std::vector<std::uint8_t> report;
    };
    // Waits until count reports were sent in all.
    void waitForSent(std::size_t count) {
        std::unique_lock lock(lock_);
        sentChanged_.wait(lock, [&] { return sent_.size() >= count; });
    }
    std::vector<Sent> sent() {
        std::lock_guard lock(lock_);
        return sent_;
    }
    std::size_t sentCount() {
        std::lock_guard lock(lock_);
        return sent_.size();
    }
    Clock::time_point lastDelivery() {
        std::lock_guard lock(lock_);
        return lastDelivery_;
    }

  private:
    Transport& inner_;
    std::mutex lock_;
    std::condition_variable sentChanged_;
    std::vector<Sent> sent_;
    Clock::time_point lastDelivery_{};
};

// The original design: the reader sleeps 2 ms after every read, the executor polls every 2 ms.
// The decisions and actions are the runtime's own, only the waiting differs.
class PollingWorkers {
  public:
    PollingWorkers(ActionState& state, DeviceEventReader& decisions, ActionExecutor& actions,
                   Transport& transport)
        : state_(state), decisions_(decisions), actions_(actions), transport_(transport) {}
    ~PollingWorkers() { stop(); }

    void start() {
        reader_ = std::jthread([this](std::stop_token stop) {
            std::vector<std::uint8_t> report;
            while (!stop.stop_requested()) {
                if (transport_.readInputReport(report) == ReadResult::Report) {
                    decisions_.handleReport(report);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        executor_ = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                if (state_.executorBusy.load() == 1) {
                    actions_.runAction(stop);
                    state_.finishAction();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    void stop() {
        if (reader_.joinable()) {
            reader_.request_stop();
            transport_.wake();
            reader_.join();
        }
        if (executor_.joinable()) {
            executor_.request_stop();
            executor_.join();
        }
    }

  private:
    ActionState& state_;
    DeviceEventReader& decisions_;
    ActionExecutor& actions_;
    Transport& transport_;
    std::jthread reader_;
    std::jthread executor_;
};

struct NullStore final : FollowUpStore {
    void saveDpiLevel(int) override {}
    void savePollingRate(int) override {}
};
struct NullLauncher final : ProgramLauncher {
    bool launch(Program) override { return true; }
};
struct NullNotifier final : Notifier {
    void showMessage(std::string_view) override {}
    void requestRepaint() override {}
    void requestExit() override {}
};

// The button runtime as the benchmarks run it: nothing is saved, started or painted.
struct BenchRuntime {
    ActionState state;
    SharedProfile profile;
    MacroStore store;
    MacroStoreSource macros{store};
    DeviceLinkOutput output;
    NullStore saves;
    NullLauncher launcher;
    NullNotifier notifier;
    SteadyStepTimer timer;
    DeviceEventReader reader{state, profile};
    ActionExecutor executor{{state, profile, macros, output, saves, launcher, notifier, timer}};
    ButtonWorkers workers{state, reader, executor};
};

inline double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

}  // namespace mdx::bench
