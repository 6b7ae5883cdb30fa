#pragma once

// Hearing that a hidraw node was added (a mouse plugged in), from udev, on a thread of its own
// that blocks on the udev monitor.

#include <functional>
#include <memory>

#include "device/hidraw_monitor.h"
#include "system/poll_thread.h"

namespace mdx {

class ArrivalWatcher {
  public:
    // onAdded runs on the watcher's thread for every added hidraw node; null when udev cannot
    // be listened to.
    static std::unique_ptr<ArrivalWatcher> start(std::function<void()> onAdded);
    ~ArrivalWatcher();
    ArrivalWatcher(const ArrivalWatcher&) = delete;
    ArrivalWatcher& operator=(const ArrivalWatcher&) = delete;

  private:
    ArrivalWatcher(std::unique_ptr<HidrawMonitor> monitor, std::function<void()> onAdded);
    void receive();

    std::unique_ptr<HidrawMonitor> monitor_;
    std::function<void()> onAdded_;
    PollThread thread_;
};

}  // namespace mdx
