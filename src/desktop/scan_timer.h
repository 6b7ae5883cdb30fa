#pragma once

// The waits of a source that looks at the system again at an interval, and nothing in between:
// a periodic timerfd, so the thread sleeps in poll() and wakes once per interval. Tests give a
// source a timer they step by hand.

#include <chrono>
#include <memory>

namespace mdx {

class ScanTimer {
  public:
    virtual ~ScanTimer() = default;
    // Blocks until the next look is due: true; false once stop() was called (also before).
    virtual bool wait() = 0;
    // Ends the current and every later wait(); from any thread.
    virtual void stop() = 0;
};

// interval must be positive.
std::unique_ptr<ScanTimer> makeScanTimer(std::chrono::milliseconds interval);

}  // namespace mdx
