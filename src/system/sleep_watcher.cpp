#include "system/sleep_watcher.h"

#include <systemd/sd-bus.h>
#include <time.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "system/bus_connection.h"

namespace mdx {

namespace {

Status busError(const std::string& what, int error) {
    return Status::error(what + ": " + std::strerror(-error));
}

// Milliseconds until sd-bus wants to be called again, -1 for never.
int pollTimeout(sd_bus* bus) {
    std::uint64_t until = 0;
    if (sd_bus_get_timeout(bus, &until) < 0 || until == std::numeric_limits<std::uint64_t>::max()) {
        return -1;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nowUs = static_cast<std::uint64_t>(now.tv_sec) * 1000000u +
                                static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
    return until <= nowUs ? 0 : static_cast<int>((until - nowUs + 999u) / 1000u);
}

// The signal's one argument: true before the sleep, false after the resume.
int onPrepareForSleep(sd_bus_message* message, void* onResumed, sd_bus_error*) {
    int sleeping = 0;
    if (sd_bus_message_read(message, "b", &sleeping) >= 0 && sleeping == 0) {
        (*static_cast<std::function<void()>*>(onResumed))();
    }
    return 0;
}

}  // namespace

Result<std::unique_ptr<SleepWatcher>> SleepWatcher::start(const std::string& address,
                                                          std::function<void()> onResumed) {
    sd_bus* bus = nullptr;
    if (const int result = bus::connectBus(bus::BusKind::System, address, &bus); result < 0) {
        return busError("cannot connect to the system bus", result);
    }
    std::unique_ptr<SleepWatcher> watcher(new SleepWatcher(bus, std::move(onResumed)));
    // Added before the thread starts, and synchronously: a signal sent once start() returned
    // is heard.
    if (const int result =
            sd_bus_match_signal(bus, nullptr, "org.freedesktop.login1", "/org/freedesktop/login1",
                                "org.freedesktop.login1.Manager", "PrepareForSleep",
                                &onPrepareForSleep, &watcher->onResumed_);
        result < 0) {
        return busError("cannot listen for PrepareForSleep", result);
    }
    // The events and the timeout are sd-bus's to say, before every wait.
    const Status started = watcher->thread_.start(
        {{{sd_bus_get_fd(bus), POLLIN, 0}}},
        [](const pollfd&) { return PollThread::Next::Continue; },
        [self = watcher.get()](PollThread::Wait& wait) { return self->prepare(wait); });
    if (!started) {
        return started;
    }
    return watcher;
}

SleepWatcher::SleepWatcher(sd_bus* bus, std::function<void()> onResumed)
    : bus_(bus), onResumed_(std::move(onResumed)) {}

SleepWatcher::~SleepWatcher() {
    thread_.stop();
    sd_bus_flush_close_unref(bus_);
}

PollThread::Next SleepWatcher::prepare(PollThread::Wait& wait) {
    int processed = 0;
    while ((processed = sd_bus_process(bus_, nullptr)) > 0) {
    }
    if (processed < 0) {
        return PollThread::Next::Finish;  // the bus went away; nothing more will come
    }
    const int events = sd_bus_get_events(bus_);
    wait.fds[0] = {sd_bus_get_fd(bus_), static_cast<short>(events < 0 ? POLLIN : events), 0};
    wait.timeoutMs = pollTimeout(bus_);
    return PollThread::Next::Continue;
}

}  // namespace mdx
