#pragma once

// The runtime against the simulated mouse: applyProfile, the two button workers, the
// device link and config.ini in a temporary folder, with a virtual clock that the test moves
// forward one deadline at a time.

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <optional>

#include "desktop/system_settings.h"
#include "device/device_link.h"
#include "device/simulated_mouse.h"
#include "macro/macro_store.h"
#include "runtime/action_executor.h"
#include "runtime/button_workers.h"
#include "runtime/config_follow_up_store.h"
#include "runtime/device_event_reader.h"
#include "runtime/device_link_output.h"
#include "session/apply_profile.h"
#include "support/literal_bytes.h"
#include "support/patience.h"
#include "support/recording_notifier.h"
#include "support/runtime_fakes.h"
#include "support/temp_dir.h"

namespace mdx::test {

// Virtual time that stands still until the test moves it: the executor sleeps until the test
// sets the clock to its deadline.
class ManualStepTimer final : public StepTimer {
  public:
    Clock::time_point now() const override {
        std::lock_guard lock(lock_);
        return now_;
    }
    bool waitUntil(Clock::time_point deadline, std::stop_token stop) override {
        std::unique_lock lock(lock_);
        deadline_ = deadline;
        changed_.notify_all();
        return changed_.wait(lock, stop, [&] { return now_ >= deadline; });
    }

    // Waits until the executor sleeps on a deadline not reached yet and returns it; nothing when
    // idle() holds first (checked every millisecond of real time, for up to 5 s).
    std::optional<Clock::time_point> nextDeadline(const std::function<bool()>& idle) {
        std::unique_lock lock(lock_);
        for (int i = 0; i < 5000; ++i) {
            if (deadline_ && now_ < *deadline_) {
                return deadline_;
            }
            if (idle()) {
                return std::nullopt;
            }
            changed_.wait_for(lock, std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "the executor neither slept nor finished";
        return std::nullopt;
    }
    void setNow(Clock::time_point now) {
        {
            std::lock_guard lock(lock_);
            now_ = now;
        }
        changed_.notify_all();
    }
    long long elapsedMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now() - Clock::time_point{})
            .count();
    }

  private:
    mutable std::mutex lock_;
    std::condition_variable_any changed_;
    Clock::time_point now_{};
    std::optional<Clock::time_point> deadline_;
};

// Passes reports to the simulated mouse; keeps the feature reports sent with their virtual time
// and counts the reader's reads, so the test knows when an input report has been handled.
class ObservedTransport final : public Transport {
  public:
    ObservedTransport(std::unique_ptr<SimulatedMouse> mouse, const ManualStepTimer& timer)
        : mouse_(std::move(mouse)), timer_(timer) {}

    std::size_t inputReportLength() const override { return mouse_->inputReportLength(); }
    std::size_t featureReportLength() const override { return mouse_->featureReportLength(); }
    Status sendFeatureReport(std::span<const std::uint8_t> report) override {
        {
            std::lock_guard lock(lock_);
            sent_.push_back({timer_.elapsedMs(), hex(report)});
        }
        return mouse_->sendFeatureReport(report);
    }
    ReadResult readInputReport(std::vector<std::uint8_t>& report) override {
        {
            std::lock_guard lock(lock_);
            ++reads_;
        }
        changed_.notify_all();
        return mouse_->readInputReport(report);
    }
    void wake() override { mouse_->wake(); }
    void setRemovalCallback(std::function<void()> onRemoved) override {
        mouse_->setRemovalCallback(std::move(onRemoved));
    }

    SimulatedMouse& mouse() { return *mouse_; }
    // Feature reports sent since the last call, as "<ms> <hex>".
    std::vector<std::string> takeSent() {
        std::lock_guard lock(lock_);
        std::vector<std::string> lines;
        for (const auto& [atMs, bytes] : sent_) {
            lines.push_back(std::to_string(atMs) + " " + bytes);
        }
        sent_.clear();
        return lines;
    }
    // Waits until the reader came back for the next report after `count` reports.
    void waitForReads(int count) {
        std::unique_lock lock(lock_);
        EXPECT_TRUE(changed_.wait_for(lock, kPatience, [&] { return reads_ > count; }));
    }
    int reads() {
        std::lock_guard lock(lock_);
        return reads_;
    }

  private:
    std::unique_ptr<SimulatedMouse> mouse_;
    const ManualStepTimer& timer_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::pair<long long, std::string>> sent_;
    int reads_ = 0;
};

class SimulatedMouseRig : public testing::Test {
  protected:
    static constexpr int kProfileNumber = 1;

    SimulatedMouseRig()
        : link_(makeTransport()), store_(configPath(), [] { return kProfileNumber; }) {
        settings_ = makeFileSettings(folder_ / "desktop.ini");
        output_.attach(link_);
    }
    ~SimulatedMouseRig() override { workers_.stop(); }

    std::filesystem::path configPath() const { return folder_ / "config.ini"; }

    // Applies the profile (as start-up does), starts the workers and forgets the apply's reports.
    void start(const MouseProfile& profile) {
        profile_.set(profile);
        ApplyTargets targets{link_, *settings_, state_, applied_, nullptr};
        ASSERT_TRUE(applyProfile(configPath(), kProfileNumber, profile, targets));
        transport_->takeSent();
        workers_.start();
        workers_.attach(*transport_);
        // Once a worker waits for the first report, each report's handling is over when a
        // worker comes back for the next one.
        transport_->waitForReads(0);
    }

    // The user's hand; returns once the reader has handled the report.
    void press(int button) { act(button, true); }
    void release(int button) { act(button, false); }
    void act(int button, bool pressed) {
        const int before = transport_->reads();
        const std::uint8_t functionByte =
            transport_->mouse().state().buttonFunctionByte[static_cast<std::size_t>(button)];
        ASSERT_TRUE(pressed ? transport_->mouse().press(button)
                            : transport_->mouse().release(button));
        if (mouseReports(functionByte)) {
            transport_->waitForReads(before);
        }
    }
    // The mouse reports the buttons it leaves to the program (0) and those whose DPI or report
    // rate it switches itself.
    static bool mouseReports(std::uint8_t functionByte) {
        return functionByte == 0 || functionByte == 6 || functionByte == 10 || functionByte == 11 ||
               functionByte == 12;
    }

    // Moves the virtual clock from deadline to deadline up to ms (the executor then sleeps on a
    // later deadline or is idle).
    void runUntil(long long ms) {
        const auto limit = StepTimer::Clock::time_point{} + std::chrono::milliseconds(ms);
        while (auto deadline = timer_.nextDeadline([&] { return state_.executorBusy == 0; })) {
            if (*deadline > limit) {
                break;
            }
            timer_.setNow(*deadline);
        }
    }
    // Runs the action in progress to its end.
    void runToIdle() {
        while (auto deadline = timer_.nextDeadline([&] { return state_.executorBusy == 0; })) {
            timer_.setNow(*deadline);
        }
    }

    test::TempDir scratch_;
    const std::filesystem::path folder_ = scratch_.path();
    ManualStepTimer timer_;
    ObservedTransport* transport_ = nullptr;
    DeviceLink link_;
    std::unique_ptr<SystemSettings> settings_;
    AppliedState applied_;
    ActionState state_;
    SharedProfile profile_;
    MacroStore macros_;
    MacroStoreSource source_{macros_};
    DeviceLinkOutput output_;
    ConfigFollowUpStore store_;
    RecordingLauncher launcher_;
    RecordingNotifier notifier_;
    DeviceEventReader reader_{state_, profile_};
    ActionExecutor executor_{
        {state_, profile_, source_, output_, store_, launcher_, notifier_, timer_}};
    ButtonWorkers workers_{state_, reader_, executor_};

  private:
    std::unique_ptr<Transport> makeTransport() {
        auto transport =
            std::make_unique<ObservedTransport>(std::make_unique<SimulatedMouse>(), timer_);
        transport_ = transport.get();
        return transport;
    }
};

}  // namespace mdx::test
