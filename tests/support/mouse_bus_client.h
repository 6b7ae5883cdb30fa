/*
 * Drives the service over one sd-bus connection, blocking in the calling thread. Method calls come
 * back as a Reply or as text, while signals stay queued in the connection until changes() pumps
 * it, which runs onChanged and appends to changes_. Both waitForChange overloads and
 * forgetChanges() use the same pump. A failed setup leaves a null bus, so check connected() first.
 * To wait for a fresh change, call forgetChanges(), trigger the change, then wait.
 */
#pragma once

// A script's view of the session bus service: calls its methods, reads its properties and
// collects its PropertiesChanged signals, with sd-bus on the test's private bus.

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "session/resident_state.h"
#include "support/patience.h"

namespace mdx::test {

class MouseBusClient {
  public:
    // A property's value as text: numbers in decimal, booleans "true"/"false".
    using Changes = std::map<std::string, std::string>;
    struct Reply {
        std::string errorName;  // empty: done
        std::string errorMessage;
        bool ok() const { return errorName.empty(); }
    };

    explicit MouseBusClient(const std::string& address) {
        if (sd_bus_new(&bus_) < 0) {
            bus_ = nullptr;
            return;
        }
        // The address has to be set before the start, and set_bus_client makes the start register
        // with the daemon, without which the connection gets no name of its own on the bus.
        if (sd_bus_set_address(bus_, address.c_str()) < 0 || sd_bus_set_bus_client(bus_, 1) < 0 ||
            sd_bus_start(bus_) < 0) {
            // flush_close_unref returns null, so a half-made connection ends as the same null that
            // connected() tests.
            bus_ = sd_bus_flush_close_unref(bus_);
            return;
        }
        // The null slot ties the match to the connection's lifetime. The call waits for the daemon
        // to accept the match, so signals sent after the constructor returns are caught. The
        // callback keeps this, so the object must stay at its address.
        sd_bus_match_signal(bus_, nullptr, nullptr, path().c_str(),
                            "org.freedesktop.DBus.Properties", "PropertiesChanged",
                            &MouseBusClient::onChanged, this);
    }
    ~MouseBusClient() { sd_bus_flush_close_unref(bus_); }
    MouseBusClient(const MouseBusClient&) = delete;
    MouseBusClient& operator=(const MouseBusClient&) = delete;

    bool connected() const { return bus_ != nullptr; }

    // A method of the service with no argument or one "u".
    Reply call(const std::string& method, std::optional<std::uint32_t> argument = {}) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        // The arguments are variadic: "u" must be followed by exactly one 32-bit value and "" by
        // none, hence two calls.
        const int result =
            argument ? sd_bus_call_method(bus_, name().c_str(), path().c_str(), face().c_str(),
                                          method.c_str(), &error, &reply, "u", *argument)
                     : sd_bus_call_method(bus_, name().c_str(), path().c_str(), face().c_str(),
                                          method.c_str(), &error, &reply, "");
        Reply outcome;
        if (result < 0) {
            outcome.errorName = error.name != nullptr ? error.name : "(no reply)";
            outcome.errorMessage = error.message != nullptr ? error.message : "";
        }
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        return outcome;
    }

    // SetActiveApplication, as the KWin script and the Shell extension call it.
    Reply setActiveApplication(const std::string& resourceClass, const std::string& resourceName,
                               std::int32_t pid) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        const int result = sd_bus_call_method(bus_, name().c_str(), path().c_str(), face().c_str(),
                                              "SetActiveApplication", &error, &reply, "ssi",
                                              resourceClass.c_str(), resourceName.c_str(), pid);
        Reply outcome;
        if (result < 0) {
            outcome.errorName = error.name != nullptr ? error.name : "(no reply)";
        }
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        return outcome;
    }
    // ActiveApplication's answer; empty when the call failed.
    std::optional<std::string> activeApplication() {
        sd_bus_message* reply = nullptr;
        std::optional<std::string> id;
        const char* text = nullptr;
        if (sd_bus_call_method(bus_, name().c_str(), path().c_str(), face().c_str(),
                               "ActiveApplication", nullptr, &reply, "") >= 0 &&
            sd_bus_message_read(reply, "s", &text) >= 0) {
            // text points into the reply, so it is copied before the unref. An empty answer gives
            // an empty string, not nullopt.
            id = text;
        }
        sd_bus_message_unref(reply);
        return id;
    }

    // The property as text; empty when it cannot be read.
    std::optional<std::string> get(const std::string& property) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        std::optional<std::string> value;
        // Get wraps its answer in a variant, which must be entered before readValue can see the
        // inner type; null contents accept whichever type that is.
        if (sd_bus_call_method(bus_, name().c_str(), path().c_str(),
                               "org.freedesktop.DBus.Properties", "Get", &error, &reply, "ss",
                               face().c_str(), property.c_str()) >= 0 &&
            sd_bus_message_enter_container(reply, 'v', nullptr) >= 0) {
            value = readValue(reply);
        }
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        return value;
    }

    // The object's introspection data (XML); empty when it cannot be read.
    std::string introspect() {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        const char* xml = nullptr;
        std::string text;
        if (sd_bus_call_method(bus_, name().c_str(), path().c_str(),
                               "org.freedesktop.DBus.Introspectable", "Introspect", &error, &reply,
                               "") >= 0 &&
            sd_bus_message_read(reply, "s", &xml) >= 0) {
            text = xml;
        }
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        return text;
    }

    // Whether anybody owns the service's name.
    bool nameOwned() {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        // An int, because sd-bus stores a "b" as an int and would write past a bool.
        int has = 0;
        // The question goes to the bus daemon itself, so it is answered while the service is not
        // running. A failed call leaves has at 0 and reads as not owned.
        if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s",
                               name().c_str()) >= 0) {
            sd_bus_message_read(reply, "b", &has);
        }
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        return has != 0;
    }

    // Reads what has arrived and returns every PropertiesChanged signal heard so far.
    const std::vector<Changes>& changes() {
        // One call handles at most one message and returns a positive number while there was work,
        // so this drains the queue without blocking; zero or an error ends it. Signals that
        // arrived during a method call are delivered here too.
        while (sd_bus_process(bus_, nullptr) > 0) {
        }
        return changes_;
    }
    // Blocks on the bus until a signal heard so far satisfies match, within the patience.
    bool waitForChange(const std::function<bool(const Changes&)>& match) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            // Searched before waiting, so a signal already received is found at once.
            for (const Changes& heard : changes()) {
                if (match(heard)) {
                    return true;
                }
            }
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) {
                return false;
            }
            // The wait takes a relative time in microseconds, so the rest is worked out anew each
            // round: 2 seconds into 60 it is 58000000. Other traffic also ends the wait, hence the
            // loop.
            sd_bus_wait(bus_,
                        static_cast<std::uint64_t>(
                            std::chrono::duration_cast<std::chrono::microseconds>(left).count()));
        }
    }
    // Waits for a signal that sets property to value.
    bool waitForChange(const std::string& property, const std::string& value) {
        // value is compared with the text from readValue: "3" for a number 3, "true" for a set
        // boolean. A signal without the property, or with another value, is passed over.
        return waitForChange([&](const Changes& heard) {
            const auto found = heard.find(property);
            return found != heard.end() && found->second == value;
        });
    }
    void forgetChanges() {
        // Drained first, so signals that have arrived but were not yet read cannot satisfy a later
        // waitForChange.
        changes();
        changes_.clear();
    }

  private:
    // These three return strings so that c_str() is NUL-terminated; the temporary lives to the end
    // of the calling expression, so the pointer must not be kept longer.
    static std::string name() { return std::string(mouse_bus::kBusName); }
    static std::string path() { return std::string(mouse_bus::kObjectPath); }
    static std::string face() { return std::string(mouse_bus::kInterface); }

    // Turns the value at the read position into text and moves past it; nullopt when nothing is
    // left there or the peek fails.
    static std::optional<std::string> readValue(sd_bus_message* message) {
        char type = 0;
        const char* contents = nullptr;
        if (sd_bus_message_peek_type(message, &type, &contents) <= 0) {
            return std::nullopt;
        }
        if (type == 'u') {
            std::uint32_t number = 0;
            sd_bus_message_read(message, "u", &number);
            return std::to_string(number);
        }
        if (type == 'b') {
            int flag = 0;
            sd_bus_message_read(message, "b", &flag);
            return flag != 0 ? "true" : "false";
        }
        if (type == 's') {
            const char* text = nullptr;
            sd_bus_message_read(message, "s", &text);
            return std::string(text);
        }
        // A type not rendered must still be consumed, since sd-bus refuses to leave a container
        // with unread contents. A double gives "(type d)".
        sd_bus_message_skip(message, nullptr);
        return "(type " + std::string(1, type) + ")";
    }

    // PropertiesChanged(s interface, a{sv} changed, as invalidated).
    static int onChanged(sd_bus_message* message, void* self, sd_bus_error*) {
        // Read to move on to the dictionary; the name is not compared.
        const char* interface = nullptr;
        if (sd_bus_message_read(message, "s", &interface) < 0 ||
            sd_bus_message_enter_container(message, 'a', "{sv}") < 0) {
            return 0;
        }
        Changes heard;
        // Entering returns 0 after the last entry. A signal with Level as u 3 and On as b 1
        // becomes {"Level": "3", "On": "true"}.
        while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
            const char* property = nullptr;
            sd_bus_message_read(message, "s", &property);
            sd_bus_message_enter_container(message, 'v', nullptr);
            heard[property] = readValue(message).value_or("");
            // Leaves the variant, then the entry: the innermost container closes first.
            sd_bus_message_exit_container(message);
            sd_bus_message_exit_container(message);
        }
        // One map per signal, so properties changed together stay together.
        static_cast<MouseBusClient*>(self)->changes_.push_back(std::move(heard));
        return 0;
    }

    sd_bus* bus_ = nullptr;
    std::vector<Changes> changes_;
};

}  // namespace mdx::test
