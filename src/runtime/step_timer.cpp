#include "runtime/step_timer.h"

namespace mdx {

bool SteadyStepTimer::waitUntil(Clock::time_point deadline, std::stop_token stop) {
    // A timed wait on a deadline already passed still puts the thread to sleep until the
    // timer interrupt, which costs a macro's first step up to 100 us.
    if (Clock::now() >= deadline) {
        return !stop.stop_requested();
    }
    std::unique_lock lock(lock_);
    stopped_.wait_until(lock, stop, deadline, [] { return false; });
    return !stop.stop_requested();
}

}  // namespace mdx
