#pragma once

// The two workers of the button runtime: the device event reader and the action executor.
// They take turns rather than keeping one job each. The worker whose turn it is blocks in the
// transport's read and applies the reader's decisions; when a report starts an action, that
// worker carries the action out itself. Handing the press to a sleeping thread would first have
// to wake it, which on an idle core can take longer than the rest of the action.
// An action that waits or may take long (a macro, starting a program, saving to config.ini)
// first hands reading over to the other worker, so that a stop is read while it runs. An action
// that is over once its report is sent (a consumer key) keeps the turn: the worker reads on and
// the other one is not woken at all.
// While idle, one worker is blocked in the read and the other waits for its turn; neither wakes.
// Both ask for the real-time scheduling class when they start (system/realtime_scheduling.h),
// so that macro steps keep their schedule while a game keeps the cores busy.
// Both start before the mouse is opened and wait until a transport is attached.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "device/transport.h"
#include "runtime/action_executor.h"
#include "runtime/action_state.h"
#include "runtime/device_event_reader.h"

namespace mdx {

class ButtonWorkers {
  public:
    ButtonWorkers(ActionState& state, DeviceEventReader& reader, ActionExecutor& executor)
        : state_(state), reader_(reader), executor_(executor) {}
    ~ButtonWorkers() { stop(); }
    ButtonWorkers(const ButtonWorkers&) = delete;
    ButtonWorkers& operator=(const ButtonWorkers&) = delete;

    // Also after stop(), for the mouse plugged in again.
    void start();
    // The opened mouse; it must outlive stop().
    void attach(Transport& transport);
    // Wakes the blocked read, ends a running macro (whose keys are then released) and joins.
    void stop();

  private:
    void run(std::stop_token stop);
    // Waits for this worker's turn to read; nullptr on stop or once the mouse is gone.
    Transport* takeTurnToRead(std::stop_token stop);
    void passTurnToRead();
    // Reads and decides until a report starts an action (true), or stop or removal (false).
    bool readUntilActionStarts(Transport& transport, std::vector<std::uint8_t>& report,
                               std::stop_token stop);
    void markGone();

    ActionState& state_;
    DeviceEventReader& reader_;
    ActionExecutor& executor_;
    // Guards the three fields below, which decide whose turn it is to read.
    std::mutex turnLock_;
    std::condition_variable_any turnChanged_;
    Transport* transport_ = nullptr;
    bool reading_ = false;
    bool gone_ = false;
    std::array<std::jthread, 2> threads_;
};

}  // namespace mdx
