/*
 * Connects to the session bus and asks the bus daemon whether a name is taken, turning sd-bus
 * results into a Status error or a plain false.
 */
#include "desktop/shell_bus.h"

namespace mdx::shell_bus {

Result<BusPtr> open(const std::string& address) {
    sd_bus* bus = nullptr;
    const int result = bus::connectBus(bus::BusKind::Session, address, &bus);
    if (result < 0) {
        return Status::error("the session bus cannot be reached (error " + std::to_string(-result) +
                             ")");
    }
    return BusPtr(bus);
}

bool hasOwner(sd_bus* bus, const char* name) {
    BusError error;
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", error.get(), &reply, "s",
                           name) < 0) {
        // A failed call reads as no owner, so false does not prove that the name is free.
        return false;
    }
    const MessagePtr owned(reply);
    int has = 0;
    return sd_bus_message_read(reply, "b", &has) >= 0 && has != 0;
}

}  // namespace mdx::shell_bus
