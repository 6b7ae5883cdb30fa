/*
 * Decodes each Notify call argument by argument into a ReceivedNotice, gives it an id and appends
 * it to a list that tests read as copies. The bus handlers and the test may run on different
 * threads, so the list and the id counter are shared under one mutex, and a condition variable
 * wakes a test waiting in notices(). A call that cannot be decoded is answered with an error and
 * leaves no entry. The remaining methods give fixed replies and touch no state.
 */
#pragma once

// A notification server on a private bus: it records every Notify call with all its arguments
// and hints, returns ids as servers do (a new one, or the one it was asked to replace), and
// answers GetServerInformation and GetCapabilities.

#include <systemd/sd-bus.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "support/patience.h"
#include "support/served_bus.h"

namespace mdx::test {

// A hint's value as sent: its D-Bus type shows in the alternative held. Types a notice never
// carries are kept as their signature in Unknown.
struct UnknownHint {
    std::string signature;
    // Comparing two HintValue variants with == needs this operator on every alternative.
    bool operator==(const UnknownHint&) const = default;
};
using HintValue = std::variant<std::string, bool, std::int32_t, std::uint32_t, UnknownHint>;

struct ReceivedNotice {
    std::string appName;
    std::uint32_t replacesId = 0;
    std::string appIcon;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;
    std::map<std::string, HintValue> hints;
    std::int32_t expireTimeout = 0;
    std::uint32_t id = 0;  // what the server answered
    std::chrono::steady_clock::time_point received;
};

class FakeNotificationServer {
  public:
    static constexpr std::uint32_t kFirstId = 41;

    explicit FakeNotificationServer(const std::string& address)
        : bus_(address, "org.freedesktop.Notifications", [this](sd_bus* bus) {
              // Passing this as userdata is how the static handlers find the server. A negative
              // result goes back to ServedBus.
              return sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/Notifications",
                                              "org.freedesktop.Notifications", kVtable, this);
          }) {}

    bool serving() const { return bus_.serving(); }
    const std::string& error() const { return bus_.error(); }

    // The notices received; waits (up to a generous limit) until there are at least count.
    std::vector<ReceivedNotice> notices(std::size_t count = 0) {
        std::unique_lock lock(mutex_);
        // The lock is released while waiting, so notify() can append. On timeout the caller gets
        // the shorter list, so a test still has to check its size; a count of 0 returns at once.
        received_.wait_for(lock, kPatience, [&] { return notices_.size() >= count; });
        return notices_;
    }
    std::size_t count() {
        const std::lock_guard lock(mutex_);
        return notices_.size();
    }

  private:
    // Reads one variant and leaves the message just behind it, ready for the caller to close the
    // dict entry. Returns a negative error as soon as a step fails.
    static int readHint(sd_bus_message* message, HintValue& value) {
        char type = 0;
        const char* contents = nullptr;
        int result = sd_bus_message_peek_type(message, &type, &contents);
        if (result < 0) {
            return result;
        }
        if ((result = sd_bus_message_enter_container(message, 'v', contents)) < 0) {
            return result;
        }
        const std::string signature = contents;
        if (signature == "s") {
            const char* text = nullptr;
            result = sd_bus_message_read(message, "s", &text);
            value = std::string(text != nullptr ? text : "");
        } else if (signature == "b") {
            // sd-bus writes a D-Bus boolean as an int, so a bool variable here would be overrun.
            int flag = 0;
            result = sd_bus_message_read(message, "b", &flag);
            value = flag != 0;
        } else if (signature == "i") {
            std::int32_t number = 0;
            result = sd_bus_message_read(message, "i", &number);
            // The variable's type picks the alternative: 1 sent as "i" and 1 sent as "u" compare
            // unequal.
            value = number;
        } else if (signature == "u") {
            std::uint32_t number = 0;
            result = sd_bus_message_read(message, "u", &number);
            value = number;
        } else {
            // The contents must be consumed even when unused, since a container with unread data
            // cannot be exited. A hint of type "ay" ends up as UnknownHint{"ay"}.
            result = sd_bus_message_skip(message, contents);
            value = UnknownHint{signature};
        }
        return result < 0 ? result : sd_bus_message_exit_container(message);
    }

    static int notify(sd_bus_message* message, void* userdata, sd_bus_error*) {
        auto* self = static_cast<FakeNotificationServer*>(userdata);
        ReceivedNotice notice;
        // Taken before decoding and locking, so neither delays the recorded time.
        notice.received = std::chrono::steady_clock::now();
        const char* appName = nullptr;
        const char* appIcon = nullptr;
        const char* summary = nullptr;
        const char* body = nullptr;
        // The reads must follow the order of the signature in kVtable. The strings point into the
        // message and are copied into the notice below.
        int result = sd_bus_message_read(message, "susss", &appName, &notice.replacesId, &appIcon,
                                         &summary, &body);
        if (result < 0) {
            return result;
        }
        notice.appName = appName;
        notice.appIcon = appIcon;
        notice.summary = summary;
        notice.body = body;
        char** actions = nullptr;
        // sd-bus allocates this array and its strings for the caller, so each string and then the
        // array is freed. An empty list may come back as null, which the loop allows for.
        if ((result = sd_bus_message_read_strv(message, &actions)) < 0) {
            return result;
        }
        for (char** action = actions; action != nullptr && *action != nullptr; ++action) {
            notice.actions.emplace_back(*action);
            std::free(*action);
        }
        std::free(actions);
        if ((result = sd_bus_message_enter_container(message, 'a', "{sv}")) < 0) {
            return result;
        }
        // Entering returns 0 at the end of the array and a negative value on error; both end the
        // loop and are told apart after it.
        while ((result = sd_bus_message_enter_container(message, 'e', "sv")) > 0) {
            const char* key = nullptr;
            if ((result = sd_bus_message_read(message, "s", &key)) < 0 ||
                (result = readHint(message, notice.hints[key])) < 0 ||
                (result = sd_bus_message_exit_container(message)) < 0) {
                return result;
            }
        }
        if (result < 0 || (result = sd_bus_message_exit_container(message)) < 0 ||
            (result = sd_bus_message_read(message, "i", &notice.expireTimeout)) < 0) {
            return result;
        }
        {
            const std::lock_guard lock(self->mutex_);
            // Two new notices get 41 and 42; one replacing 41 is answered with 41 and does not
            // advance the counter. It is still appended, so the list holds calls, not visible
            // notices.
            notice.id = notice.replacesId != 0 ? notice.replacesId : self->nextId_++;
            self->notices_.push_back(notice);
        }
        // Notified after the lock is released, so a woken test does not block on it straight away.
        self->received_.notify_all();
        return sd_bus_reply_method_return(message, "u", notice.id);
    }

    static int serverInformation(sd_bus_message* message, void*, sd_bus_error*) {
        return sd_bus_reply_method_return(message, "ssss", "fake-notices", "mdx tests", "1.2.3",
                                          "1.2");
    }

    static int capabilities(sd_bus_message* message, void*, sd_bus_error*) {
        // The null marks the end of the list for sd_bus_message_append_strv.
        const char* caps[] = {"body", "x-canonical-private-synchronous", nullptr};
        sd_bus_message* reply = nullptr;
        int result = sd_bus_message_new_method_return(message, &reply);
        if (result >= 0) {
            result = sd_bus_message_append_strv(reply, const_cast<char**>(caps));
        }
        if (result >= 0) {
            // With a null bus, the reply goes out on the bus the message belongs to.
            result = sd_bus_send(nullptr, reply, nullptr);
        }
        sd_bus_message_unref(reply);
        return result;
    }

    // The id is not read and the recorded notices stay as they are.
    static int closeNotification(sd_bus_message* message, void*, sd_bus_error*) {
        return sd_bus_reply_method_return(message, "");
    }

    // sd-bus keeps a pointer to this table instead of copying it, so it must be static. Calls
    // whose arguments do not match a signature are rejected before the handler runs.
    static constexpr sd_bus_vtable kVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", notify, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("GetServerInformation", "", "ssss", serverInformation,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("GetCapabilities", "", "as", capabilities, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("CloseNotification", "u", "", closeNotification, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END};

    // Guards notices_ and nextId_.
    std::mutex mutex_;
    std::condition_variable received_;
    std::vector<ReceivedNotice> notices_;
    std::uint32_t nextId_ = kFirstId;
    ServedBus bus_;  // last: serving ends before the notices go
};

}  // namespace mdx::test
