/*
 * Talks over the user's session bus to an instance that is already running. find opens the
 * connection, waits for its handshake and asks the bus daemon whether the service name has an
 * owner; the object it returns keeps that connection for the later calls. Each call blocks until
 * the reply or its time limit. The instance can end between find and a call, so a failed call
 * carries the bus error name, by which instanceEnded tells that case from others.
 */
#include "cli/running_instance.h"

#include <systemd/sd-bus.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "system/bus_connection.h"

namespace mdx::cli {

namespace {

using std::chrono::microseconds;
using std::chrono::seconds;

// The daemon uses this one text as its bus name and as the name of its interface, so find passes
// it for both.
constexpr const char* kBusDaemon = "org.freedesktop.DBus";
constexpr const char* kBusDaemonPath = "/org/freedesktop/DBus";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

// The service answers these from memory.
constexpr seconds kQuickAnswer{2};

// The methods of the service and how long each may take: an apply sends fifteen reports and
// sets the desktop, and an instance that is ending waits for the apply under way.
struct InstanceMethod {
    std::string_view name;
    // The longest wait for the reply, given to sd_bus_call as its time limit.
    seconds patience;
};
constexpr InstanceMethod kApplyProfile{"ApplyProfile", seconds{10}};
constexpr InstanceMethod kSetDpiStage{"SetDpiStage", seconds{10}};
constexpr InstanceMethod kReload{"Reload", seconds{10}};
constexpr InstanceMethod kShowWindow{"ShowWindow", seconds{5}};
constexpr InstanceMethod kQuit{"Quit", seconds{10}};
constexpr InstanceMethod kActiveApplication{"ActiveApplication", seconds{5}};

// The errors that say the name's owner is gone (it ended between the look-up and the call).
constexpr std::array<std::string_view, 2> kEndedErrors{
    "org.freedesktop.DBus.Error.ServiceUnknown",
    "org.freedesktop.DBus.Error.NameHasNoOwner",
};

// sd-bus counts time in microseconds: 10 seconds become 10000000. A limit of 0 would make
// sd_bus_call use its own default, so a patience must be above zero.
std::uint64_t usecOf(seconds patience) {
    return static_cast<std::uint64_t>(microseconds(patience).count());
}

using bus::BusError;
using Message = bus::MessagePtr;

// The service's error, or what sd-bus says of a failure without one.
InstanceError takeError(const BusError& error, int result) {
    const sd_bus_error& told = error.error();
    // An error that came with a name is passed on, with the name standing in for a missing
    // message. Without one, only the negative errno in result is left; it is negated for strerror,
    // and the empty name keeps instanceEnded from matching it.
    if (sd_bus_error_is_set(&told)) {
        return {told.name, told.message != nullptr ? told.message : told.name};
    }
    return {"", std::string("the session bus failed: ") + std::strerror(-result)};
}

// Held as strings because the sd-bus calls need text that ends in a null character.
const std::string kBusName(mouse_bus::kBusName);
const std::string kObjectPath(mouse_bus::kObjectPath);
const std::string kInterface(mouse_bus::kInterface);

// Reads one property's variant from the reply of GetAll into state.
int readProperty(sd_bus_message* reply, std::string_view name, ResidentState& state) {
    // Reads a variant holding an unsigned 32-bit number. A variant of another type gives a
    // negative result, which makes state() refuse the whole reply.
    const auto unsignedInto = [reply](int& into) {
        std::uint32_t value = 0;
        const int result = sd_bus_message_read(reply, "v", "u", &value);
        into = static_cast<int>(value);
        return result;
    };
    if (name == "CurrentProfile") {
        return unsignedInto(state.currentProfile);
    }
    if (name == "DpiStage") {
        return unsignedInto(state.dpiStage);
    }
    if (name == "Dpi") {
        return unsignedInto(state.dpi);
    }
    if (name == "Connected") {
        // sd-bus stores a "b" value as a whole int, so it must be read into an int and not into a
        // bool.
        int connected = 0;
        const int result = sd_bus_message_read(reply, "v", "b", &connected);
        state.connected = connected != 0;
        return result;
    }
    if (name == "Language") {
        const char* language = nullptr;
        const int result = sd_bus_message_read(reply, "v", "s", &language);
        // The pointer is set only by a successful read. Any text other than "cn" means English.
        if (result >= 0) {
            state.language =
                std::string_view(language) == "cn" ? UiLanguage::chinese() : UiLanguage::english();
        }
        return result;
    }
    // A property of a later version.
    return sd_bus_message_skip(reply, "v");
}

// Sends one call to the service and waits for the answer. Nothing returned means success; the
// content of the answer is dropped, so a method whose result matters needs its own code, as
// activeApplication has.
InstanceReply callMethod(sd_bus* bus, const InstanceMethod& method, std::optional<int> argument) {
    const std::string name(method.name);
    sd_bus_message* made = nullptr;
    if (const int result = sd_bus_message_new_method_call(
            bus, &made, kBusName.c_str(), kObjectPath.c_str(), kInterface.c_str(), name.c_str());
        result < 0) {
        return takeError(BusError(), result);
    }
    // From here the wrapper owns the message and releases it on every return.
    const Message message(made);
    if (argument) {
        sd_bus_message_append(message.get(), "u", static_cast<std::uint32_t>(*argument));
    }
    BusError error;
    sd_bus_message* answer = nullptr;
    if (const int result =
            sd_bus_call(bus, message.get(), usecOf(method.patience), error.get(), &answer);
        result < 0) {
        return takeError(error, result);
    }
    // sd-bus hands over a reference to the answer, which must be given back even though nothing
    // reads it.
    sd_bus_message_unref(answer);
    return std::nullopt;
}

// Waits for the bus to finish its handshake: sd-bus would give a bus that accepts and then says
// nothing far longer than a call's patience.
bool becameReady(sd_bus* bus) {
    // One fixed deadline covers the whole loop, so a handshake in many small steps does not start
    // the time afresh with each wait.
    const auto deadline = std::chrono::steady_clock::now() + kQuickAnswer;
    // The result is 0 while the handshake runs and negative after a failure. Both other outcomes
    // end the loop, and the last line tells ready from failed.
    while (sd_bus_is_ready(bus) == 0) {
        const int processed = sd_bus_process(bus, nullptr);
        if (processed < 0) {
            return false;
        }
        // A positive result means that work was done and more may be at hand, so processing goes
        // on before any waiting.
        if (processed > 0) {
            continue;
        }
        const auto left =
            std::chrono::duration_cast<microseconds>(deadline - std::chrono::steady_clock::now());
        // A wait that runs out is no error here: the loop processes once more, finds no time left
        // and gives up.
        if (left.count() <= 0 || sd_bus_wait(bus, static_cast<std::uint64_t>(left.count())) < 0) {
            return false;
        }
    }
    return sd_bus_is_ready(bus) > 0;
}

}  // namespace

void RunningInstance::BusUnref::operator()(sd_bus* bus) const {
    // Every call waited for its reply: nothing is left to flush (and a flush would wait for a
    // bus that never finished its handshake).
    sd_bus_close_unref(bus);
}

RunningInstance::RunningInstance(std::unique_ptr<sd_bus, BusUnref> bus) : bus_(std::move(bus)) {}
RunningInstance::RunningInstance(RunningInstance&&) noexcept = default;
RunningInstance& RunningInstance::operator=(RunningInstance&&) noexcept = default;
RunningInstance::~RunningInstance() = default;

// Gives nothing both when no instance runs and when the bus cannot be opened, does not answer or
// fails, so a caller cannot tell these apart.
std::optional<RunningInstance> RunningInstance::find() {
    sd_bus* opened = nullptr;
    if (sd_bus_open_user(&opened) < 0) {
        return std::nullopt;
    }
    // Owned from here on, so each early return closes the connection.
    std::unique_ptr<sd_bus, BusUnref> bus(opened);
    if (!becameReady(bus.get())) {
        return std::nullopt;
    }
    Message call;
    sd_bus_message* made = nullptr;
    // NameHasOwner only asks. A call to the service itself could make the bus start it where it is
    // set up to be started on demand.
    if (sd_bus_message_new_method_call(bus.get(), &made, kBusDaemon, kBusDaemonPath, kBusDaemon,
                                       "NameHasOwner") < 0) {
        return std::nullopt;
    }
    call.reset(made);
    if (sd_bus_message_append(call.get(), "s", kBusName.c_str()) < 0) {
        return std::nullopt;
    }
    BusError error;
    sd_bus_message* answer = nullptr;
    if (sd_bus_call(bus.get(), call.get(), usecOf(kQuickAnswer), error.get(), &answer) < 0) {
        return std::nullopt;
    }
    const Message reply(answer);
    int owned = 0;
    // An unreadable answer counts as no owner.
    if (sd_bus_message_read(reply.get(), "b", &owned) < 0 || owned == 0) {
        return std::nullopt;
    }
    return RunningInstance(std::move(bus));
}

// Fetches all properties of the service in one GetAll call, so they come from a single reply. A
// property that the reply lacks keeps the default of ResidentState.
Result<ResidentState> RunningInstance::state() {
    sd_bus_message* made = nullptr;
    if (const int result =
            sd_bus_message_new_method_call(bus_.get(), &made, kBusName.c_str(), kObjectPath.c_str(),
                                           kPropertiesInterface, "GetAll");
        result < 0) {
        return Result<ResidentState>::failure(takeError(BusError(), result).message);
    }
    const Message call(made);
    sd_bus_message_append(call.get(), "s", kInterface.c_str());
    BusError error;
    sd_bus_message* answer = nullptr;
    if (const int result =
            sd_bus_call(bus_.get(), call.get(), usecOf(kQuickAnswer), error.get(), &answer);
        result < 0) {
        return Result<ResidentState>::failure(takeError(error, result).message);
    }
    const Message reply(answer);
    ResidentState state;
    const auto malformed = [] {
        return Result<ResidentState>::failure("the running instance sent malformed properties");
    };
    // The reply is an array of entries, each a name with a variant. The array has to be entered
    // before its entries can be.
    if (sd_bus_message_enter_container(reply.get(), 'a', "{sv}") < 0) {
        return malformed();
    }
    for (;;) {
        // 0 marks the end of the array, a negative result a reply of another shape.
        const int entered = sd_bus_message_enter_container(reply.get(), 'e', "sv");
        if (entered == 0) {
            break;
        }
        const char* name = nullptr;
        // The steps must run in this order, because reading moves a cursor through the message.
        // readProperty has to consume exactly one variant, unknown ones included, or the entry
        // cannot be left and the reply counts as malformed.
        if (entered < 0 || sd_bus_message_read(reply.get(), "s", &name) < 0 ||
            readProperty(reply.get(), name, state) < 0 ||
            sd_bus_message_exit_container(reply.get()) < 0) {
            return malformed();
        }
    }
    return state;
}

// The calls that only give an order differ in their method and argument alone; nothing returned
// means that the instance answered without an error.
InstanceReply RunningInstance::applyProfile(int profile) {
    return callMethod(bus_.get(), kApplyProfile, profile);
}
InstanceReply RunningInstance::setDpiStage(int stage) {
    return callMethod(bus_.get(), kSetDpiStage, stage);
}
InstanceReply RunningInstance::reload() {
    return callMethod(bus_.get(), kReload, std::nullopt);
}
InstanceReply RunningInstance::showWindow() {
    return callMethod(bus_.get(), kShowWindow, std::nullopt);
}
InstanceReply RunningInstance::quit() {
    return callMethod(bus_.get(), kQuit, std::nullopt);
}

// Goes the same way as callMethod but keeps the answer, as the id is in it.
Result<std::string> RunningInstance::activeApplication() {
    const std::string name(kActiveApplication.name);
    sd_bus_message* made = nullptr;
    if (const int result =
            sd_bus_message_new_method_call(bus_.get(), &made, kBusName.c_str(), kObjectPath.c_str(),
                                           kInterface.c_str(), name.c_str());
        result < 0) {
        return Status::error(takeError(BusError(), result).message);
    }
    const Message call(made);
    BusError error;
    sd_bus_message* answer = nullptr;
    if (const int result = sd_bus_call(bus_.get(), call.get(), usecOf(kActiveApplication.patience),
                                       error.get(), &answer);
        result < 0) {
        return Status::error(takeError(error, result).message);
    }
    const Message reply(answer);
    const char* id = nullptr;
    if (sd_bus_message_read(reply.get(), "s", &id) < 0) {
        return Status::error("the running instance gave no application id");
    }
    // The id points into the reply, which is released on return, so it is copied into a string
    // first.
    return std::string(id);
}

// Compares the exact error names. A failure of the bus connection has an empty name and so does
// not count as an ended instance.
bool instanceEnded(const InstanceError& error) {
    for (const std::string_view ended : kEndedErrors) {
        if (error.name == ended) {
            return true;
        }
    }
    return false;
}

}  // namespace mdx::cli
