#include "runtime/step_timer.h"

namespace mdx {

bool SteadyStepTimer::waitUntil(Clock::time_point deadline, std::stop_token stop) {
    std::unique_lock lock(lock_);
    stopped_.wait_until(lock, stop, deadline, [] { return false; });
    return !stop.stop_requested();
}

}  // namespace mdx
