/*
 * Opens a connection to a default bus or a given address, and words sd-bus errors for display.
 */
#include "system/bus_connection.h"

namespace mdx::bus {

std::string BusError::text(int result) const {
    if (error_.message != nullptr) {
        return error_.message;
    }
    // Results are negative errno values: -13 becomes "error 13".
    return "error " + std::to_string(-result);
}

int connectBus(BusKind kind, const std::string& address, sd_bus** bus) {
    if (address.empty()) {
        return kind == BusKind::Session ? sd_bus_open_user(bus) : sd_bus_open_system(bus);
    }
    int result = sd_bus_new(bus);
    if (result < 0) {
        return result;
    }
    // Address and client mode must be set before the start. The first failing step ends the chain
    // and its result is returned; sd_bus_unref gives null, which clears *bus.
    if ((result = sd_bus_set_address(*bus, address.c_str())) < 0 ||
        (result = sd_bus_set_bus_client(*bus, 1)) < 0 || (result = sd_bus_start(*bus)) < 0) {
        *bus = sd_bus_unref(*bus);
    }
    return result;
}

}  // namespace mdx::bus
