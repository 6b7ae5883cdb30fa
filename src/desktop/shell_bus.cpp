#include "desktop/shell_bus.h"

namespace mdx::shell_bus {

std::string BusError::text(int result) const {
    if (error_.message != nullptr) {
        return error_.message;
    }
    return "error " + std::to_string(-result);
}

Result<BusPtr> open(const std::string& address) {
    sd_bus* bus = nullptr;
    int result = 0;
    if (address.empty()) {
        result = sd_bus_open_user(&bus);
    } else if ((result = sd_bus_new(&bus)) >= 0) {
        sd_bus_set_address(bus, address.c_str());
        sd_bus_set_bus_client(bus, 1);
        result = sd_bus_start(bus);
    }
    if (result < 0) {
        sd_bus_unref(bus);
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
        return false;
    }
    const MessagePtr owned(reply);
    int has = 0;
    return sd_bus_message_read(reply, "b", &has) >= 0 && has != 0;
}

}  // namespace mdx::shell_bus
