#pragma once

// The device event reader: a worker that blocks in the transport's read of the mouse's input
// reports and turns button events into the two signals of ActionState: start an action, or
// ask the running one to stop. It starts before the mouse is opened and sleeps until a
// transport is attached; it never writes to the mouse.

#include <condition_variable>
#include <mutex>
#include <span>
#include <thread>

#include "device/transport.h"
#include "profile/mouse_profile.h"
#include "runtime/action_state.h"

namespace mdx {

class DeviceEventReader {
  public:
    DeviceEventReader(ActionState& state, SharedProfile& profile)
        : state_(state), profile_(profile) {}
    ~DeviceEventReader() { stop(); }

    void start();
    // The opened mouse; it must outlive stop().
    void attach(Transport& transport);
    // Wakes the blocked read and joins.
    void stop();

    // Applies one input report to ActionState (the worker's body per report).
    void handleReport(std::span<const std::uint8_t> report);

  private:
    void run(std::stop_token stop);
    Transport* waitForTransport(std::stop_token stop);

    ActionState& state_;
    SharedProfile& profile_;
    std::mutex transportLock_;
    std::condition_variable_any transportAttached_;
    Transport* transport_ = nullptr;
    std::jthread thread_;
};

}  // namespace mdx
