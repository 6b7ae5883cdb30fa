/*
 * Shows notices through a queue and one worker thread that alone uses its bus connection. show()
 * puts a maker into the queue under the mutex and wakes the worker through an eventfd; serve()
 * takes one maker at a time, builds the notice and sends it as an asynchronous Notify call. The
 * next one leaves the queue only after the reply or the time limit, because it needs the bubble id
 * from that reply. If the bus cannot be opened or is lost, the worker ends and later notices are
 * only counted. findNotificationServer() stands apart, with a connection of its own.
 */
#include "desktop/desktop_notices.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "desktop/shell_bus.h"
#include "system/bus_connection.h"

namespace mdx {

// Inside a namespace of its own: a unity build puts other files' bus helpers beside these.
namespace {
namespace notice_bus {

using namespace notice_names;

constexpr const char* kBusService = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
constexpr const char* kBusInterface = "org.freedesktop.DBus";
// A server that takes longer than this is treated as gone for that notice.
constexpr std::uint64_t kCallTimeoutUs = 5'000'000;
// More waiting notices than a user can read while one is on its way.
constexpr std::size_t kMaxWaiting = 8;

using bus::BusError;
using bus::BusPtr;
using bus::MessagePtr;

// The handle is wrapped only after a successful connect; both callers take a null result to mean
// there is no bus.
BusPtr openBus(const std::string& address) {
    sd_bus* bus = nullptr;
    return bus::connectBus(bus::BusKind::Session, address, &bus) < 0 ? nullptr : BusPtr(bus);
}

// A server the bus starts on the first notice counts as there.
bool nameActivatable(sd_bus* bus) {
    BusError error;
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(bus, kBusService, kBusPath, kBusInterface, "ListActivatableNames",
                           error.get(), &reply, "") < 0) {
        return false;
    }
    // The names read below point into the reply, so it has to stay alive until the loop is done.
    const MessagePtr owned(reply);
    if (sd_bus_message_enter_container(reply, 'a', "s") < 0) {
        return false;
    }
    const char* name = nullptr;
    // The read gives 0 at the end of the array and a negative value on an error; both end the
    // search with false.
    while (sd_bus_message_read(reply, "s", &name) > 0) {
        if (name == kService) {
            return true;
        }
    }
    return false;
}

// Appends the hints as one a{sv} dictionary. A negative result may leave the container open, which
// does no harm because send() then discards the whole message.
int appendHints(sd_bus_message* message, const Notice& notice) {
    int result = sd_bus_message_open_container(message, 'a', "{sv}");
    if (result >= 0) {
        // Each {sv} entry takes a key, the signature of its variant and then the value; sd-bus
        // expects a b value as an int.
        result = sd_bus_message_append(
            message, "{sv}{sv}{sv}{sv}", "desktop-entry", "s", kDesktopEntry.data(), "transient",
            "b", 1, "x-canonical-private-synchronous", "s", kSynchronousTag.data(), "synchronous",
            "s", kSynchronousTag.data());
    }
    // The value hint is left out entirely for a notice without a percentage, so it is not mistaken
    // for 0 percent.
    if (result >= 0 && notice.percent) {
        result = sd_bus_message_append(message, "{sv}", "value", "i",
                                       static_cast<std::int32_t>(*notice.percent));
    }
    return result < 0 ? result : sd_bus_message_close_container(message);
}

// The thread's side: the bus, whether a server is there, and the notice on its way.
class Connection {
  public:
    explicit Connection(BusPtr bus) : bus_(std::move(bus)) {
        // Watched before asking, so that a server starting in between is not missed.
        const std::string rule =
            "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
            "member='NameOwnerChanged',arg0='" +
            std::string(kService) + "'";
        // The match has no slot of its own and lives as long as the bus. The bus keeps this
        // pointer for its callbacks, so a Connection must stay at its address.
        sd_bus_add_match(bus_.get(), nullptr, rule.c_str(), &onOwnerChanged, this);
        // A change of owner that arrives during these questions is handled later, in process(),
        // and then overwrites the answer stored here.
        owned_ = shell_bus::hasOwner(bus_.get(), kService.data());
        // Asked only once; later signals update owned_ but not this flag.
        activatable_ = nameActivatable(bus_.get());
    }

    bool serverThere() const { return owned_ || activatable_; }
    bool busy() const { return inFlight_; }

    void send(const Notice& notice) {
        sd_bus_message* raw = nullptr;
        if (sd_bus_message_new_method_call(bus_.get(), &raw, kService.data(), kObjectPath.data(),
                                           kInterface.data(), "Notify") < 0) {
            return;
        }
        const MessagePtr message(raw);
        // Notify expects its arguments in a fixed order: name, id to replace, icon, summary, body,
        // actions, hints, expiry. The steps below append them in that order, and the first failure
        // skips the rest and the call.
        int result = sd_bus_message_append(raw, "susss", kAppName.data(), id_, kAppIcon.data(),
                                           notice.summary.c_str(), notice.body.c_str());
        if (result >= 0) {
            // An array of length 0: the notice offers no actions.
            result = sd_bus_message_append(raw, "as", 0);
        }
        if (result >= 0) {
            result = appendHints(raw, notice);
        }
        if (result >= 0) {
            result = sd_bus_message_append(raw, "i", kExpireMs);
        }
        if (result >= 0 &&
            sd_bus_call_async(bus_.get(), nullptr, raw, &onReply, this, kCallTimeoutUs) >= 0) {
            // Set only when the call was accepted, since only then will onReply come to clear it.
            // Otherwise the worker would wait for a reply that never arrives.
            inFlight_ = true;
        }
    }

    // Handles what the bus brought; negative once the bus is gone.
    int process() {
        int result = 0;
        // One call handles at most one step, so it repeats until nothing is left. onOwnerChanged
        // and onReply run inside this loop, on the worker's thread, which is why the fields they
        // change need no lock.
        while ((result = sd_bus_process(bus_.get(), nullptr)) > 0) {
        }
        return result;
    }

    pollfd pollEntry() const {
        // Asked anew before every poll, because the events sd-bus waits for change, for example
        // while output is still queued.
        return {sd_bus_get_fd(bus_.get()), static_cast<short>(sd_bus_get_events(bus_.get())), 0};
    }

    // Milliseconds until sd-bus must look again (a call's time limit), -1 for never.
    int timeoutMs() const {
        std::uint64_t until = 0;
        // UINT64_MAX means that no time limit is pending.
        if (sd_bus_get_timeout(bus_.get(), &until) < 0 || until == UINT64_MAX) {
            return -1;
        }
        // sd-bus gives an absolute time on the monotonic clock in microseconds, so the same clock
        // is needed for the difference.
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const std::uint64_t nowUs = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 +
                                    static_cast<std::uint64_t>(now.tv_nsec) / 1000;
        // Rounds up: 1500 µs left gives 2499 / 1000 = 2 ms. Rounding down would turn the last
        // fraction into 0 and make the loop spin until the limit is reached.
        return until <= nowUs ? 0 : static_cast<int>((until - nowUs + 999) / 1000);
    }

  private:
    static int onOwnerChanged(sd_bus_message* message, void* userdata, sd_bus_error*) {
        auto* self = static_cast<Connection*>(userdata);
        const char* name = nullptr;
        const char* before = nullptr;
        const char* after = nullptr;
        if (sd_bus_message_read(message, "sss", &name, &before, &after) >= 0) {
            // An empty new owner means that the server left the bus.
            self->owned_ = after != nullptr && after[0] != '\0';
        }
        return 0;
    }

    static int onReply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
        auto* self = static_cast<Connection*>(userdata);
        // Cleared for errors too. A server that stays silent leads to an error reply from sd-bus
        // after kCallTimeoutUs, so the queue moves on in that case as well.
        self->inFlight_ = false;
        std::uint32_t id = 0;
        if (!sd_bus_message_is_method_error(reply, nullptr) &&
            sd_bus_message_read(reply, "u", &id) >= 0) {
            // The first notice goes out with id 0, which asks for a new bubble. If the server
            // answers 7, the next one carries 7 and replaces it; an error leaves the id as it was.
            self->id_ = id;
        }
        return 0;
    }

    BusPtr bus_;
    bool owned_ = false;
    bool activatable_ = false;
    bool inFlight_ = false;
    std::uint32_t id_ = 0;  // the bubble the next notice replaces
};

}  // namespace notice_bus
}  // namespace

using bus::BusError;
using bus::BusPtr;
using bus::MessagePtr;
using namespace notice_names;

DesktopNotices::DesktopNotices(std::string busAddress)
    : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Started in the body, when all members already exist, because serve() uses them at once. The
    // address is moved into the lambda, so the thread owns its copy.
    thread_ = std::thread([this, address = std::move(busAddress)] { serve(address); });
}

DesktopNotices::~DesktopNotices() {
    // Set before the wake-up, so that the worker sees it when poll returns. Makers still waiting
    // are not run; one already running is waited for in join().
    stopping_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
    thread_.join();
}

void DesktopNotices::show(Notice notice) {
    // Wrapped as a maker, so both kinds of notice share one queue and its order.
    show([notice = std::move(notice)] { return std::optional<Notice>(notice); });
}

void DesktopNotices::show(NoticeMaker make) {
    {
        const std::lock_guard lock(mutex_);
        if (gone_) {
            ++dropped_;
            return;
        }
        // With eight waiting, a ninth pushes out the oldest, so the newest state is still shown.
        if (pending_.size() == notice_bus::kMaxWaiting) {
            pending_.pop_front();
            ++dropped_;
        }
        pending_.push_back(std::move(make));
    }
    // Written after the push: the worker either finds the entry or has its next poll return at
    // once, as the eventfd keeps its count until it is read.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
}

void DesktopNotices::dropBus() {
    const std::lock_guard lock(mutex_);
    // Set under the same lock that empties the queue, so no show() can add a maker that nobody
    // would take.
    gone_ = true;
    dropped_ += pending_.size();
    pending_.clear();
}

void DesktopNotices::serve(const std::string& busAddress) {
    BusPtr bus = notice_bus::openBus(busAddress);
    if (!bus) {
        dropBus();
        return;
    }
    notice_bus::Connection connection(std::move(bus));
    while (!stopping_) {
        // Comes before the busy check, so a reply frees the way for the next notice in the same
        // pass. That matters because the wake-up for a waiting notice may have been read long
        // before.
        if (connection.process() < 0) {
            dropBus();
            return;
        }
        if (!connection.busy()) {
            NoticeMaker make;
            {
                // Held only while taking the entry; the maker runs unlocked and may be slow
                // without blocking show().
                const std::lock_guard lock(mutex_);
                if (!pending_.empty()) {
                    make = std::move(pending_.front());
                    pending_.pop_front();
                }
            }
            // Without a server the notice is dropped, not kept for one that may come later.
            if (make) {
                // Checked before the maker runs, so no work is done for a notice nobody can show.
                // A maker that returns nothing does not count as dropped.
                if (!connection.serverThere()) {
                    ++dropped_;
                } else if (const std::optional<Notice> notice = make()) {
                    connection.send(*notice);
                }
                // Skips the poll, since more may be waiting. After a successful send the next pass
                // finds the connection busy and goes on to sleep.
                continue;
            }
        }
        pollfd fds[2] = {connection.pollEntry(), {wake_.get(), POLLIN, 0}};
        ::poll(fds, 2, connection.timeoutMs());
        if ((fds[1].revents & POLLIN) != 0) {
            // Reading resets the counter, however many show() calls raised it; left unread, it
            // would make every later poll return at once.
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wake_.get(), &count, sizeof count);
        }
    }
}

std::optional<NotificationServer> findNotificationServer(const std::string& busAddress) {
    const BusPtr bus = notice_bus::openBus(busAddress);
    if (!bus) {
        return std::nullopt;
    }
    sd_bus_message* call = nullptr;
    if (sd_bus_message_new_method_call(bus.get(), &call, kService.data(), kObjectPath.data(),
                                       kInterface.data(), "GetServerInformation") < 0) {
        return std::nullopt;
    }
    const MessagePtr ownedCall(call);
    BusError error;
    sd_bus_message* reply = nullptr;
    // Blocks the calling thread, unlike the notices, for at most the five seconds of the time
    // limit.
    if (sd_bus_call(bus.get(), call, notice_bus::kCallTimeoutUs, error.get(), &reply) < 0) {
        return std::nullopt;
    }
    const MessagePtr ownedReply(reply);
    const char* name = nullptr;
    const char* vendor = nullptr;
    const char* version = nullptr;
    const char* specVersion = nullptr;
    if (sd_bus_message_read(reply, "ssss", &name, &vendor, &version, &specVersion) < 0) {
        return std::nullopt;
    }
    // The strings belong to the reply, so they are copied into the result before ownedReply
    // releases it.
    return NotificationServer{name, vendor, version};
}

}  // namespace mdx
