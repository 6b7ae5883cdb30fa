/*
 * Serves the resident instance's state and commands on the bus from one dedicated thread. Method
 * calls are checked here and passed to the ResidentHost, or to the AppProfileSwitcher for the
 * application in front, and the answer becomes a reply or a bus error. State travels the other
 * way: publish leaves it under a mutex and signals an eventfd, then the bus thread works out which
 * properties changed and announces them. The host, the switcher and the first state must be in
 * place before the thread starts, because the handlers read them without a lock.
 */
#include "session/mouse_service.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include "base/unique_fd.h"
#include "session/app_profile_switcher.h"
#include "system/bus_connection.h"
#include "system/poll_thread.h"

namespace mdx {

namespace {

constexpr int kProfileCount = 5;
constexpr int kStageCount = 4;

// Milliseconds until sd-bus wants to be called again (a call of its own timing out), -1 for
// never; while the bus is quiet it is never.
int pollTimeout(sd_bus* bus) {
    std::uint64_t until = 0;
    // sd-bus gives an absolute time in microseconds on the monotonic clock, so it has to be
    // compared with that same clock; the largest value means no deadline.
    if (sd_bus_get_timeout(bus, &until) < 0 || until == std::numeric_limits<std::uint64_t>::max()) {
        return -1;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nowUs = static_cast<std::uint64_t>(now.tv_sec) * 1000000u +
                                static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
    // Rounded up, so that poll() does not return just before the deadline and spin on a timeout of
    // 0: 1500 µs left gives 2 ms, and 1 µs gives 1 ms. The comparison comes first because the
    // unsigned difference would wrap for a deadline already past.
    return until <= nowUs ? 0 : static_cast<int>((until - nowUs + 999u) / 1000u);
}

}  // namespace

// Must stay at one address while it is in use: the vtable's userdata and the thread's callback
// both hold a plain pointer to it. That is why it lives on the heap and only its unique_ptr is
// moved.
struct ServedBus {
    ResidentHost* host = nullptr;
    AppProfileSwitcher* applications = nullptr;  // set before the thread starts
    sd_bus* bus = nullptr;
    sd_bus_slot* slot = nullptr;
    // Set by publish() on any thread; the bus thread announces it.
    std::mutex pendingLock;
    ResidentState pending;  // guarded by pendingLock
    // What the properties read and what was announced last; only the bus thread uses it once
    // the thread runs.
    ResidentState announced;
    UniqueFd wake;  // eventfd: publish() has queued a state
    bool named = false;
    PollThread thread;

    // Runs as well when start gives up halfway, with bus null if connecting failed and slot null
    // if registering did. The thread has to stop first, as a bus connection must not be used from
    // two threads at once.
    ~ServedBus() {
        thread.stop();
        if (bus != nullptr) {
            // The reply to Quit, or a signal, may still wait in the queue.
            sd_bus_flush(bus);
            sd_bus_slot_unref(slot);
            sd_bus_release_name(bus, std::string(mouse_bus::kBusName).c_str());
            sd_bus_flush_close_unref(bus);
        }
    }

    PollThread::Next prepare(PollThread::Wait& wait);
    void announce();
};

namespace {

// Handlers and getters get the ServedBus that start registered with the vtable as their userdata.
ServedBus& served(void* userdata) {
    return *static_cast<ServedBus*>(userdata);
}

// An empty reply means success. Otherwise sd_bus_error_set fills error and returns a negative
// number, which the handler passes back so that sd-bus sends the error to the caller; it copies
// both strings, so the temporary name is enough.
int replyWith(sd_bus_message* call, sd_bus_error* error, const ServiceReply& reply) {
    if (reply) {
        return sd_bus_error_set(error, std::string(reply->name).c_str(), reply->message.c_str());
    }
    return sd_bus_reply_method_return(call, "");
}

int invalid(sd_bus_error* error, const std::string& message) {
    return sd_bus_error_set(error, std::string(mouse_bus::kErrorInvalidArgument).c_str(),
                            message.c_str());
}

int applyProfile(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    std::uint32_t profile = 0;
    if (const int read = sd_bus_message_read(call, "u", &profile); read < 0) {
        return read;
    }
    // Checked while still unsigned, so a huge number is refused before the cast to int could
    // change it: 0 and 6 are refused, 1 and 5 pass.
    if (profile < 1 || profile > kProfileCount) {
        return invalid(error, "there is no profile " + std::to_string(profile) +
                                  ": profiles are 1 to " + std::to_string(kProfileCount));
    }
    // The host runs on the bus thread, so other calls and announcements wait until it returns.
    return replyWith(call, error, served(userdata).host->applyProfile(static_cast<int>(profile)));
}

int setDpiStage(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    std::uint32_t stage = 0;
    if (const int read = sd_bus_message_read(call, "u", &stage); read < 0) {
        return read;
    }
    if (stage < 1 || stage > kStageCount) {
        return invalid(error, "there is no DPI stage " + std::to_string(stage) +
                                  ": stages are 1 to " + std::to_string(kStageCount));
    }
    return replyWith(call, error, served(userdata).host->setDpiStage(static_cast<int>(stage)));
}

int reload(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    return replyWith(call, error, served(userdata).host->reload());
}

int showWindow(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    return replyWith(call, error, served(userdata).host->showWindow());
}

int quit(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    return replyWith(call, error, served(userdata).host->quit());
}

// From the KWin script and the GNOME Shell extension: the window in front changed.
int setActiveApplication(sd_bus_message* call, void* userdata, sd_bus_error*) {
    // Both strings belong to the message and are valid only as long as it is.
    const char* resourceClass = nullptr;
    const char* resourceName = nullptr;
    // A signed pid: KWin's callDBus sends a script's numbers as int32.
    std::int32_t pid = 0;
    if (const int read = sd_bus_message_read(call, "ssi", &resourceClass, &resourceName, &pid);
        read < 0) {
        return read;
    }
    if (AppProfileSwitcher* switcher = served(userdata).applications) {
        FocusedApplication application;
        application.wmClass = resourceClass;
        application.wmInstance = resourceName;
        // Zero stands for an unknown process: a pid of -1 is passed on as 0.
        application.pid = pid > 0 ? pid : 0;
        switcher->focusChanged(std::move(application));
    }
    return sd_bus_reply_method_return(call, "");
}

int activeApplication(sd_bus_message* call, void* userdata, sd_bus_error*) {
    AppProfileSwitcher* switcher = served(userdata).applications;
    return sd_bus_reply_method_return(call, "s", switcher ? switcher->frontId().c_str() : "");
}

// The properties as the service announced them last.
template <int ResidentState::*field>
int getNumber(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
              sd_bus_error*) {
    // Read without a lock, since getters run inside sd_bus_process or the emit call, both on the
    // bus thread. The cast gives the variadic call the 32-bit unsigned value that "u" expects.
    return sd_bus_message_append(reply, "u",
                                 static_cast<std::uint32_t>(served(userdata).announced.*field));
}

int getConnected(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                 void* userdata, sd_bus_error*) {
    return sd_bus_message_append(reply, "b", served(userdata).announced.connected ? 1 : 0);
}

int getLanguage(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                void* userdata, sd_bus_error*) {
    return sd_bus_message_append(
        reply, "s",
        std::string(MouseService::languageName(served(userdata).announced.language)).c_str());
}

// With this flag the change signal carries the new values and not just the property names.
constexpr std::uint64_t kChanges = SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE;

// The interface, as introspection shows it too.
const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("CurrentProfile", "u", &getNumber<&ResidentState::currentProfile>, 0, kChanges),
    SD_BUS_PROPERTY("DpiStage", "u", &getNumber<&ResidentState::dpiStage>, 0, kChanges),
    SD_BUS_PROPERTY("Dpi", "u", &getNumber<&ResidentState::dpi>, 0, kChanges),
    SD_BUS_PROPERTY("Connected", "b", &getConnected, 0, kChanges),
    SD_BUS_PROPERTY("Language", "s", &getLanguage, 0, kChanges),
    SD_BUS_METHOD_WITH_NAMES("ApplyProfile", "u", SD_BUS_PARAM(profile), "", , &applyProfile,
                             SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD_WITH_NAMES("SetDpiStage", "u", SD_BUS_PARAM(stage), "", , &setDpiStage,
                             SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Reload", "", "", &reload, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ShowWindow", "", "", &showWindow, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Quit", "", "", &quit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD_WITH_NAMES("SetActiveApplication", "ssi",
                             SD_BUS_PARAM(resourceClass) SD_BUS_PARAM(resourceName)
                                 SD_BUS_PARAM(pid),
                             "", , &setActiveApplication, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD_WITH_NAMES("ActiveApplication", "", , "s", SD_BUS_PARAM(application),
                             &activeApplication, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

}  // namespace

// Copies the state under the lock and does the rest outside it, so publish never waits for the
// bus. States published between two runs merge into the latest: a stage that went from 2 to 3 and
// back is not announced at all.
void ServedBus::announce() {
    ResidentState state;
    {
        std::lock_guard guard(pendingLock);
        state = pending;
    }
    std::vector<const char*> names;
    if (state.currentProfile != announced.currentProfile) {
        names.push_back("CurrentProfile");
    }
    if (state.dpiStage != announced.dpiStage) {
        names.push_back("DpiStage");
    }
    if (state.dpi != announced.dpi) {
        names.push_back("Dpi");
    }
    if (state.connected != announced.connected) {
        names.push_back("Connected");
    }
    // Compared by name because the name is what the property shows; two values with the same name
    // are no change to a client.
    if (MouseService::languageName(state.language) !=
        MouseService::languageName(announced.language)) {
        names.push_back("Language");
    }
    // Has to come before the signal is emitted, or the getters would put the old values into it.
    announced = state;
    if (names.empty()) {
        return;
    }
    // The list must end in a null pointer. A change of stage and DPI together gives "DpiStage",
    // "Dpi", null, and one signal for both.
    names.push_back(nullptr);
    // The values are read back from announced by the getters.
    sd_bus_emit_properties_changed_strv(bus, std::string(mouse_bus::kObjectPath).c_str(),
                                        std::string(mouse_bus::kInterface).c_str(),
                                        const_cast<char**>(names.data()));
}

// Does all the bus work before the thread waits again, then tells it which events and timeout to
// wait for.
PollThread::Next ServedBus::prepare(PollThread::Wait& wait) {
    if (!named) {
        // Lets ps and the idle benchmark tell the service's thread from the others.
        pthread_setname_np(pthread_self(), "mdx-bus");
        named = true;
    }
    eventfd_t ignored = 0;
    // Resets the counter before the state is read: a publish that comes later raises it again and
    // wakes the next poll, while a reset after announcing could swallow that signal. The
    // descriptor is non-blocking, so this returns at once when nothing was published.
    eventfd_read(wake.get(), &ignored);
    // A method handler may publish: its state is announced right after its reply.
    int processed = 0;
    // Repeats until sd-bus has nothing left, because messages it has already read into its own
    // queue no longer make the descriptor readable. The body runs at least once, so a wake from
    // publish is announced even with no bus traffic.
    do {
        processed = sd_bus_process(bus, nullptr);
        announce();
    } while (processed > 0);
    if (processed < 0) {
        return PollThread::Next::Finish;  // the bus went away: the service ends, quietly
    }
    // Asked for after announcing, so that output still queued makes poll() wait for the socket to
    // become writable too.
    const int events = sd_bus_get_events(bus);
    wait.fds[0].events = static_cast<short>(events < 0 ? POLLIN : events);
    wait.timeoutMs = pollTimeout(bus);
    return PollThread::Next::Continue;
}

std::string_view MouseService::languageName(UiLanguage language) {
    return language.isEnglish() ? "en" : "cn";
}

MouseService::MouseService(std::unique_ptr<ServedBus> served) : served_(std::move(served)) {}

// Defined here because destroying the unique_ptr needs the complete ServedBus, which the header
// only declares.
MouseService::~MouseService() = default;

// The steps build on each other, and an early return destroys served, which undoes what was
// already done. The object is registered before the name is requested, so a client that sees the
// name appear finds the object there.
Result<std::unique_ptr<MouseService>> MouseService::start(ResidentHost& host,
                                                          const ResidentState& initial,
                                                          const std::string& address,
                                                          AppProfileSwitcher* applications) {
    auto served = std::make_unique<ServedBus>();
    served->host = &host;
    served->applications = applications;
    served->pending = initial;
    // Equal to pending, so the first announce finds no difference and sends no signal.
    served->announced = initial;
    if (const int result = bus::connectBus(bus::BusKind::Session, address, &served->bus);
        result < 0) {
        served->bus = nullptr;
        return Status::error(std::string("no session bus (") + std::strerror(-result) + ")");
    }
    if (const int result = sd_bus_add_object_vtable(
            served->bus, &served->slot, std::string(mouse_bus::kObjectPath).c_str(),
            std::string(mouse_bus::kInterface).c_str(), kVtable, served.get());
        result < 0) {
        return Status::error(std::string("cannot serve the bus object: ") + std::strerror(-result));
    }
    if (const int result =
            sd_bus_request_name(served->bus, std::string(mouse_bus::kBusName).c_str(), 0);
        result < 0) {
        if (result == -EEXIST) {
            return Status::error("another program owns " + std::string(mouse_bus::kBusName) +
                                 " on the session bus");
        }
        return Status::error("cannot own " + std::string(mouse_bus::kBusName) + ": " +
                             std::strerror(-result));
    }
    served->wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!served->wake.valid()) {
        return Status::error(std::string("eventfd: ") + std::strerror(errno));
    }
    // Taken before served is moved into the service below; the object it points to does not move.
    ServedBus* self = served.get();
    // The bus descriptor must stay first, as prepare sets the events of wait.fds[0]. The callback
    // for a ready descriptor has nothing to do, since prepare handles both the bus and the
    // eventfd.
    const Status started = self->thread.start(
        {{{sd_bus_get_fd(self->bus), POLLIN, 0}, {self->wake.get(), POLLIN, 0}}},
        [](const pollfd&) { return PollThread::Next::Continue; },
        [self](PollThread::Wait& wait) { return self->prepare(wait); });
    if (!started) {
        return started;
    }
    // The constructor is private, so std::make_unique cannot call it.
    return std::unique_ptr<MouseService>(new MouseService(std::move(served)));
}

void MouseService::publish(const ResidentState& state) {
    {
        std::lock_guard guard(served_->pendingLock);
        // An unchanged state causes no wake-up.
        if (served_->pending == state) {
            return;
        }
        served_->pending = state;
    }
    // Signalled after the state is stored, so the woken thread finds it. Several writes before the
    // thread reads add up in the counter and cost one wake-up.
    eventfd_write(served_->wake.get(), 1);
}

void MouseService::stateChanged(const ResidentState&, const ResidentState& after, ChangeSource) {
    publish(after);
}

}  // namespace mdx
