#pragma once

// Real-time scheduling for the threads whose timing the user feels (the macro steps): on a busy
// machine a thread of the normal class waits for a core for milliseconds, one of the real-time
// class at once. Asked for as desktop audio servers do: from RealtimeKit on the system bus, which
// grants it to unprivileged users within limits; otherwise set directly when the process may.
// Either way SCHED_RR with SCHED_RESET_ON_FORK, so programs started from such a thread run in the
// normal class, and with RLIMIT_RTTIME set, so a thread that stops blocking is stopped instead of
// taking a core for good.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "base/status.h"

namespace mdx {

enum class SchedulingClass {
    RealtimeKit,  // granted by RealtimeKit
    Direct,       // set with sched_setscheduler
    Normal,       // neither was allowed: the thread runs as before
};

// The priority asked for; RealtimeKit lowers it to its own maximum.
constexpr int kRealtimePriority = 10;
// The CPU time a real-time thread may use without blocking (RLIMIT_RTTIME, microseconds).
constexpr long kRealtimeCpuLimitUs = 200'000;

// Asks RealtimeKit on the system bus ($DBUS_SYSTEM_BUS_ADDRESS when set) to make the calling
// thread real-time, after lowering RLIMIT_RTTIME to what it allows.
Status requestRealtimeKit(int priority);

// Makes the calling thread real-time with sched_setscheduler.
Status requestDirectRealtime(int priority);

// Decides once, at the first thread that asks, which way works, and gives every later thread the
// same class the same way. A refusal of both is said once through log and is no error.
class RealtimeScheduling {
  public:
    using Log = std::function<void(std::string_view)>;
    explicit RealtimeScheduling(Log log);

    SchedulingClass makeCurrentThreadRealtime();

    // The one instance of the process; it logs to standard error.
    static RealtimeScheduling& process();

  private:
    Log log_;
    std::mutex lock_;
    bool chosen_ = false;
    SchedulingClass class_ = SchedulingClass::Normal;
};

}  // namespace mdx
