#pragma once

// A stand-in for the resident instance's bus service on a test's private bus: it owns the
// service's name, answers its properties from a state the test sets, records every method call
// (with the content of files the test names, as they were when the call came) and refuses the
// methods the test tells it to.

#include <systemd/sd-bus.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "session/resident_state.h"
#include "support/served_bus.h"
#include "support/temp_dir.h"

namespace mdx::test {

class FakeMouseService {
  public:
    struct Call {
        std::string method;
        std::optional<int> argument;
        std::vector<std::string> files;  // the watched files' content when the call came
        bool operator==(const Call& other) const {
            return method == other.method && argument == other.argument;
        }
        friend void PrintTo(const Call& call, std::ostream* out) {
            *out << call.method << '(' << (call.argument ? std::to_string(*call.argument) : "")
                 << ')';
        }
    };

    FakeMouseService(const std::string& address, std::vector<std::filesystem::path> watched = {})
        : watched_(std::move(watched)),
          bus_(address, std::string(mouse_bus::kBusName), [this](sd_bus* bus) {
              // sd-bus keeps copies of the path and the interface.
              return sd_bus_add_object_vtable(
                  bus, nullptr, std::string(mouse_bus::kObjectPath).c_str(),
                  std::string(mouse_bus::kInterface).c_str(), kVtable, this);
          }) {}

    // Connected and owning the name; otherwise error() says what failed.
    bool ok() const { return bus_.serving(); }
    const std::string& error() const { return bus_.error(); }

    void setState(const ResidentState& state) {
        std::lock_guard guard(lock_);
        state_ = state;
    }
    // The method answers with this error from now on.
    void refuse(const std::string& method, std::string_view errorName, std::string message) {
        std::lock_guard guard(lock_);
        refusals_[method] = {std::string(errorName), std::move(message)};
    }
    std::vector<Call> calls() const {
        std::lock_guard guard(lock_);
        return calls_;
    }

  private:
    static int onMethod(sd_bus_message* message, void* self, sd_bus_error* error) {
        auto& service = *static_cast<FakeMouseService*>(self);
        Call call{sd_bus_message_get_member(message), std::nullopt, {}};
        if (std::string_view(sd_bus_message_get_signature(message, 1)) == "u") {
            std::uint32_t argument = 0;
            sd_bus_message_read(message, "u", &argument);
            call.argument = static_cast<int>(argument);
        }
        for (const std::filesystem::path& file : service.watched_) {
            call.files.push_back(readFile(file));
        }
        std::lock_guard guard(service.lock_);
        service.calls_.push_back(call);
        if (const auto refused = service.refusals_.find(call.method);
            refused != service.refusals_.end()) {
            return sd_bus_error_set(error, refused->second.first.c_str(),
                                    refused->second.second.c_str());
        }
        if (call.method == "ApplyProfile") {
            service.state_.currentProfile = *call.argument;
        } else if (call.method == "SetDpiStage") {
            service.state_.dpiStage = *call.argument;
        }
        return sd_bus_reply_method_return(message, "");
    }

    static int onProperty(sd_bus*, const char*, const char*, const char* property,
                          sd_bus_message* reply, void* self, sd_bus_error*) {
        auto& service = *static_cast<FakeMouseService*>(self);
        std::lock_guard guard(service.lock_);
        const ResidentState& state = service.state_;
        const std::string_view name = property;
        if (name == "Connected") {
            return sd_bus_message_append(reply, "b", static_cast<int>(state.connected));
        }
        if (name == "Language") {
            return sd_bus_message_append(reply, "s", state.language.isEnglish() ? "en" : "cn");
        }
        const int value = name == "CurrentProfile" ? state.currentProfile
                          : name == "DpiStage"     ? state.dpiStage
                                                   : state.dpi;
        return sd_bus_message_append(reply, "u", static_cast<std::uint32_t>(value));
    }

    static constexpr sd_bus_vtable kVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("ApplyProfile", "u", "", onMethod, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("SetDpiStage", "u", "", onMethod, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("Reload", "", "", onMethod, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("ShowWindow", "", "", onMethod, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("Quit", "", "", onMethod, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_PROPERTY("CurrentProfile", "u", onProperty, 0, 0),
        SD_BUS_PROPERTY("DpiStage", "u", onProperty, 0, 0),
        SD_BUS_PROPERTY("Dpi", "u", onProperty, 0, 0),
        SD_BUS_PROPERTY("Connected", "b", onProperty, 0, 0),
        SD_BUS_PROPERTY("Language", "s", onProperty, 0, 0),
        SD_BUS_VTABLE_END,
    };

    std::vector<std::filesystem::path> watched_;
    mutable std::mutex lock_;
    ResidentState state_;
    std::map<std::string, std::pair<std::string, std::string>> refusals_;
    std::vector<Call> calls_;
    ServedBus bus_;  // last: serving ends before the state and the calls go
};

}  // namespace mdx::test
