/*
 * Lets executor code run without real waits, a mouse or started programs. FakeStepTimer jumps its
 * clock to the deadline of a wait and RecordingOutput stamps reports with that clock, so tests can
 * compare exact times. Macros from makeMacro can fill FakeMacroSource, while the store and the
 * launcher list what was asked of them. QueueTransport blocks for real instead, until another
 * thread calls push(), wake() or unplug(). The hooks onWait, onSend and onCopy let a test act in
 * the middle of a run.
 */
#pragma once

// Fakes of the executor's collaborators: a virtual clock, and recorders of what it sends,
// saves and starts.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "device/transport.h"
#include "macro/notifier.h"
#include "runtime/action_output.h"
#include "runtime/follow_up_store.h"
#include "runtime/macro_source.h"
#include "runtime/step_timer.h"
#include "support/patience.h"
#include "system/program_launcher.h"

namespace mdx::test {

using namespace std::chrono_literals;

// Virtual time: a wait returns at once with the clock set to its deadline.
class FakeStepTimer final : public StepTimer {
  public:
    Clock::time_point now() const override {
        std::lock_guard lock(lock_);
        return now_;
    }
    bool waitUntil(Clock::time_point deadline, std::stop_token stop) override {
        // Called before the lock is taken, so the hook may call now() or advance(), and before the
        // stop check, so a stop it requests makes this same wait return false.
        if (onWait) {
            onWait(deadline);
        }
        if (stop.stop_requested()) {
            return false;
        }
        std::lock_guard lock(lock_);
        // A deadline already past must not turn the clock back: at 100 ms, a wait for 50 ms leaves
        // it at 100.
        now_ = std::max(now_, deadline);
        return true;
    }
    void advance(Clock::duration by) {
        std::lock_guard lock(lock_);
        now_ += by;
    }
    // Milliseconds since the fake epoch.
    long long elapsedMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now() - Clock::time_point{})
            .count();
    }
    std::function<void(Clock::time_point)> onWait;

  private:
    mutable std::mutex lock_;
    Clock::time_point now_{};
};

// One report the executor sent, as text ("key 4 1", "buttons", "keys", "consumer 21") with the
// virtual time in milliseconds.
struct SentReport {
    long long atMs;
    std::string what;
    bool operator==(const SentReport&) const = default;
};

// Gives failed comparisons a readable form, such as "105ms key 4 2".
inline std::ostream& operator<<(std::ostream& out, const SentReport& report) {
    return out << report.atMs << "ms " << report.what;
}

class RecordingOutput final : public ActionOutput {
  public:
    // The timer is kept by reference and must outlive this object.
    explicit RecordingOutput(const FakeStepTimer& timer) : timer_(timer) {}

    void sendKeyEvent(std::uint8_t code, std::uint8_t action) override {
        record("key " + std::to_string(code) + " " + std::to_string(action));
    }
    void releaseMouseButtons() override { record("buttons"); }
    void releaseKeys() override { record("keys"); }
    void sendConsumerKey(std::uint16_t usage) override {
        // At least three hex digits: usage 0x21 gives "consumer 021". The longest text, with
        // 0xffff, takes 13 characters and the NUL.
        char text[16];
        std::snprintf(text, sizeof text, "consumer %03x", usage);
        record(text);
    }

    // A copy, so the caller can go through it while a worker keeps sending.
    std::vector<SentReport> reports() const {
        std::lock_guard lock(lock_);
        return reports_;
    }
    // Waits (for a worker thread) until count reports were sent; false when they never come.
    bool waitForReports(std::size_t count) {
        std::unique_lock lock(lock_);
        // Counts the reports since construction and returns at once if there are enough. The
        // patience is real time, not the fake clock's.
        return sent_.wait_for(lock, kPatience, [&] { return reports_.size() >= count; });
    }
    // Called after each report, outside the lock.
    std::function<void(const SentReport&)> onSend;

  private:
    void record(std::string what) {
        SentReport report{timer_.elapsedMs(), std::move(what)};
        {
            std::lock_guard lock(lock_);
            reports_.push_back(report);
        }
        // Waiters and the hook get their turn after the lock is released, so onSend may call
        // reports() without a deadlock.
        sent_.notify_all();
        if (onSend) {
            onSend(report);
        }
    }

    const FakeStepTimer& timer_;
    mutable std::mutex lock_;
    std::condition_variable sent_;
    std::vector<SentReport> reports_;
};

// Steps keep their order. The count is stored in one byte, so pass at most 255 steps.
inline MacroSlot makeMacro(std::vector<MacroEvent> steps, std::uint8_t repeatEnabled = 0,
                           std::uint16_t repeatCount = 1) {
    MacroSlot macro{};
    macro.repeatEnabled = repeatEnabled;
    macro.repeatCount = repeatCount;
    macro.eventCount = static_cast<std::uint8_t>(steps.size());
    for (std::size_t k = 0; k < steps.size(); ++k) {
        setEventAt(macro, static_cast<int>(k), steps[k]);
    }
    return macro;
}

constexpr std::uint8_t kKeyA = 4;  // its HID usage

// Key A down (delay 5), key A up (delay 100).
inline MacroSlot twoStepMacro(std::uint8_t repeatEnabled = 0, std::uint16_t repeatCount = 1) {
    return makeMacro({{kKeyA, 1, 5}, {kKeyA, 2, 100}}, repeatEnabled, repeatCount);
}

class FakeMacroSource final : public MacroSource {
  public:
    MacroSlot copyMacro(MacroTable table, int slot) override {
        std::lock_guard lock(lock_);
        ++copies;
        // Runs with the lock held: the hook may change user or constant, and this copy already
        // shows it, but calling copyMacro from it would deadlock. The first copy has number 1.
        if (onCopy) {
            onCopy(copies);
        }
        // A slot outside 0 to 12 throws.
        return (table == MacroTable::User ? user : constant).at(slot);
    }
    std::array<MacroSlot, 13> user{};
    std::array<MacroSlot, 13> constant{};
    int copies = 0;
    // Called with the number of the copy being taken, before it is taken.
    std::function<void(int)> onCopy;

  private:
    std::mutex lock_;
};

// Both kinds of save share one list, so their order is kept: level 2, then rate 1, gives
// "DPI_LEVEL=2", "USB_SPEED=1".
class RecordingStore final : public FollowUpStore {
  public:
    void saveDpiLevel(int dpiLevel) override {
        saves.push_back("DPI_LEVEL=" + std::to_string(dpiLevel));
    }
    void savePollingRate(int pollingRate) override {
        saves.push_back("USB_SPEED=" + std::to_string(pollingRate));
    }
    std::vector<std::string> saves;
};

// Starts nothing and reports success for each program.
class RecordingLauncher final : public ProgramLauncher {
  public:
    bool launch(Program program) override {
        launched.push_back(program);
        return true;
    }
    std::vector<Program> launched;
};

// A transport whose input reports the test queues; reads block until one is queued.
class QueueTransport final : public Transport {
  public:
    std::size_t inputReportLength() const override { return 8; }
    std::size_t featureReportLength() const override { return 8; }
    Status sendFeatureReport(std::span<const std::uint8_t>) override { return {}; }
    ReadResult readInputReport(std::vector<std::uint8_t>& report) override {
        std::unique_lock lock(lock_);
        // The flags outlast the calls that set them, so a wake() or unplug() made before the read
        // is not lost. Several wakes before one read count as one.
        changed_.wait(lock, [&] { return woken_ || gone_ || !queue_.empty(); });
        if (woken_) {
            woken_ = false;
            return ReadResult::Woken;
        }
        // Queued reports come before Gone, so those pushed before unplug() are still read; after
        // them each read returns Gone, unless it was woken.
        if (!queue_.empty()) {
            report = queue_.front();
            queue_.pop_front();
            return ReadResult::Report;
        }
        return ReadResult::Gone;
    }
    void wake() override {
        {
            std::lock_guard lock(lock_);
            woken_ = true;
        }
        changed_.notify_all();
    }
    // The callback is dropped, so unplug() shows only in what reads return.
    void setRemovalCallback(std::function<void()>) override {}

    void push(std::vector<std::uint8_t> report) {
        {
            std::lock_guard lock(lock_);
            queue_.push_back(std::move(report));
        }
        changed_.notify_all();
    }
    void unplug() {
        {
            std::lock_guard lock(lock_);
            // Set under the lock, so a reader cannot check the flag, miss the change and then
            // sleep through the notification.
            gone_ = true;
        }
        changed_.notify_all();
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::vector<std::uint8_t>> queue_;
    bool woken_ = false;
    bool gone_ = false;
};

}  // namespace mdx::test
