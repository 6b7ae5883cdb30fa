#pragma once

// Hearing that the machine woke from suspend: logind's PrepareForSleep(false) signal on the
// system bus, read with sd-bus on a thread of its own that blocks on the bus connection.

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/status.h"

struct sd_bus;

namespace mdx {

class SleepWatcher {
  public:
    // Listens on the bus at address ("unix:path=..."), or on the system bus when address is
    // empty. onResumed runs on the watcher's thread. Fails when the bus cannot be reached.
    static Result<std::unique_ptr<SleepWatcher>> start(const std::string& address,
                                                       std::function<void()> onResumed);
    ~SleepWatcher();
    SleepWatcher(const SleepWatcher&) = delete;
    SleepWatcher& operator=(const SleepWatcher&) = delete;

  private:
    SleepWatcher(sd_bus* bus, int stopFd, std::function<void()> onResumed);
    void serve();

    sd_bus* bus_;
    int stopFd_;  // eventfd: written once to end serve()
    std::function<void()> onResumed_;
    std::thread thread_;
};

}  // namespace mdx
