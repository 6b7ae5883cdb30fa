#pragma once

// The executor's clock and sleep, injected so tests run macro timing on a virtual clock.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace mdx {

class StepTimer {
  public:
    using Clock = std::chrono::steady_clock;

    virtual ~StepTimer() = default;
    virtual Clock::time_point now() const = 0;
    // Sleeps until deadline. Returns false at once when stop is (or becomes) requested.
    virtual bool waitUntil(Clock::time_point deadline, std::stop_token stop) = 0;
};

// The real one: the steady clock, and a wait that a stop request cuts short.
class SteadyStepTimer final : public StepTimer {
  public:
    Clock::time_point now() const override { return Clock::now(); }
    bool waitUntil(Clock::time_point deadline, std::stop_token stop) override;

  private:
    std::mutex lock_;
    std::condition_variable_any stopped_;
};

}  // namespace mdx
