/*
 * Makes the calling thread real-time, first by asking RealtimeKit over the system bus and, if that
 * fails, by calling sched_setscheduler directly. Both ways set the process's RLIMIT_RTTIME before
 * they ask for the priority. RealtimeScheduling remembers under a lock which way worked for the
 * first thread, and later threads use that way alone. Failures come back as Status texts, which
 * are logged together when neither way worked.
 */
#include "system/realtime_scheduling.h"

#include <sched.h>
#include <sys/resource.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>

#include "system/bus_connection.h"

namespace mdx {

namespace {

constexpr const char* kService = "org.freedesktop.RealtimeKit1";
constexpr const char* kObject = "/org/freedesktop/RealtimeKit1";
constexpr const char* kInterface = "org.freedesktop.RealtimeKit1";

using bus::BusError;
using bus::BusPtr;

// The service's message (or error name), or the error number's text.
std::string describe(const BusError& error, int result) {
    // sd-bus fills the error only for some failures, so the negative errno in result is the
    // fallback; strerror needs it positive.
    const sd_bus_error& told = error.error();
    return sd_bus_error_is_set(&told)
               ? std::string(told.message != nullptr ? told.message : told.name)
               : std::string(std::strerror(-result));
}

// Sets the soft limit to limitUs, or to the hard limit when that is already lower. The hard limit
// is lowered along with it, and an unprivileged process cannot raise it again. For example, after
// a call with 150000 a later call with 200000 finds a hard limit of 150000 and keeps the soft
// limit there.
Status limitRealtimeCpu(long limitUs) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_RTTIME, &limit) != 0) {
        return Status::error(std::string("RLIMIT_RTTIME: ") + std::strerror(errno));
    }
    const auto wanted = static_cast<rlim_t>(limitUs);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) {
        limit.rlim_cur = limit.rlim_max;
    } else {
        limit.rlim_cur = wanted;
        limit.rlim_max = wanted;
    }
    if (::setrlimit(RLIMIT_RTTIME, &limit) != 0) {
        return Status::error(std::string("RLIMIT_RTTIME: ") + std::strerror(errno));
    }
    return {};
}

}  // namespace

Status requestRealtimeKit(int priority) {
    sd_bus* opened = nullptr;
    if (const int result = sd_bus_open_system(&opened); result < 0) {
        return Status::error(std::string("no system bus: ") + std::strerror(-result));
    }
    const BusPtr bus(opened);
    BusError maxPriorityError;
    // Must be 32 bits wide, because sd-bus writes a value of type 'i' through the pointer; the 'x'
    // property below needs 64 bits for the same reason.
    std::int32_t maxPriority = 0;
    if (const int result = sd_bus_get_property_trivial(bus.get(), kService, kObject, kInterface,
                                                       "MaxRealtimePriority",
                                                       maxPriorityError.get(), 'i', &maxPriority);
        result < 0) {
        return Status::error("RealtimeKit: " + describe(maxPriorityError, result));
    }
    BusError timeError;
    std::int64_t maxTimeUs = 0;
    if (const int result =
            sd_bus_get_property_trivial(bus.get(), kService, kObject, kInterface, "RTTimeUSecMax",
                                        timeError.get(), 'x', &maxTimeUs);
        result < 0) {
        return Status::error("RealtimeKit: " + describe(timeError, result));
    }
    // RealtimeKit grants only to a process whose real-time CPU time is limited to its maximum.
    if (Status limited = limitRealtimeCpu(static_cast<long>(std::min<std::int64_t>(
            maxTimeUs > 0 ? maxTimeUs : kRealtimeCpuLimitUs, kRealtimeCpuLimitUs)));
        !limited) {
        return limited;
    }
    BusError callError;
    // The service identifies threads by kernel thread id, which a pthread handle or
    // std::thread::id does not give.
    const auto thread = static_cast<std::uint64_t>(::gettid());
    // Keeps the request between 1 and the service's maximum: a priority of 10 stays 10 under a
    // maximum of 20 and becomes 5 under a maximum of 5. The inner max keeps the upper bound at 1
    // or more, since std::clamp requires bounds in order.
    const auto granted =
        static_cast<std::uint32_t>(std::clamp(priority, 1, std::max(maxPriority, 1)));
    if (const int result =
            sd_bus_call_method(bus.get(), kService, kObject, kInterface, "MakeThreadRealtime",
                               callError.get(), nullptr, "tu", thread, granted);
        result < 0) {
        return Status::error("RealtimeKit: " + describe(callError, result));
    }
    return {};
}

Status requestDirectRealtime(int priority) {
    // The limit comes first, so the thread is never real-time without a bound on its CPU time.
    if (Status limited = limitRealtimeCpu(kRealtimeCpuLimitUs); !limited) {
        return limited;
    }
    const sched_param param{.sched_priority = priority};
    // pid 0: the calling thread only.
    if (::sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &param) != 0) {
        return Status::error(std::string("sched_setscheduler: ") + std::strerror(errno));
    }
    return {};
}

RealtimeScheduling::RealtimeScheduling(Log log) : log_(std::move(log)) {}

SchedulingClass RealtimeScheduling::makeCurrentThreadRealtime() {
    // Held through the bus calls too, so threads that arrive during the first decision wait for
    // its outcome instead of starting their own.
    std::lock_guard lock(lock_);
    if (chosen_) {
        // The way chosen at the first thread; a later refusal leaves this thread as it was.
        switch (class_) {
            case SchedulingClass::RealtimeKit:
                return requestRealtimeKit(kRealtimePriority) ? class_ : SchedulingClass::Normal;
            case SchedulingClass::Direct:
                return requestDirectRealtime(kRealtimePriority) ? class_ : SchedulingClass::Normal;
            case SchedulingClass::Normal:
                // After both ways were refused, later threads return here without another bus call
                // or log line.
                return class_;
        }
    }
    chosen_ = true;
    const Status kit = requestRealtimeKit(kRealtimePriority);
    if (kit) {
        class_ = SchedulingClass::RealtimeKit;
        return class_;
    }
    const Status direct = requestDirectRealtime(kRealtimePriority);
    if (direct) {
        class_ = SchedulingClass::Direct;
        return class_;
    }
    class_ = SchedulingClass::Normal;
    // An empty Log is allowed; calling an empty std::function would throw.
    if (log_) {
        log_("real-time scheduling is not available (" + kit.message() + "; " + direct.message() +
             "); macro steps may come late while the machine is busy");
    }
    return class_;
}

RealtimeScheduling& RealtimeScheduling::process() {
    // Constructed at the first call; C++ makes that initialization happen once even when several
    // threads get here together.
    static RealtimeScheduling instance(
        [](std::string_view text) { std::cerr << "mdx-gmouse: " << text << '\n'; });
    return instance;
}

}  // namespace mdx
