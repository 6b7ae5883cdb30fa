#pragma once

// Hearing that the machine woke from suspend: logind's PrepareForSleep(false) signal on the
// system bus, read with sd-bus on a thread of its own that blocks on the bus connection.

#include <functional>
#include <memory>
#include <string>

#include "base/status.h"
#include "system/poll_thread.h"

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
    SleepWatcher(sd_bus* bus, std::function<void()> onResumed);
    // Hands sd-bus what it has read and says what it waits for next.
    PollThread::Next prepare(PollThread::Wait& wait);

    sd_bus* bus_;
    std::function<void()> onResumed_;
    PollThread thread_;
};

}  // namespace mdx
