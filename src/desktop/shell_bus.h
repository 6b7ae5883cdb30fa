#pragma once

// The session bus as the desktop backends use it (KWin's settings, the KWin and GNOME Shell
// focus sources): a connection, whether a name is there, and the text of a failed call.

#include <systemd/sd-bus.h>

#include <string>

#include "base/status.h"
#include "system/bus_connection.h"

namespace mdx::shell_bus {

using bus::BusError;
using bus::BusPtr;
using bus::MessagePtr;

// address empty: the user's session bus.
Result<BusPtr> open(const std::string& address);

// Whether a program holds name on the bus.
bool hasOwner(sd_bus* bus, const char* name);

}  // namespace mdx::shell_bus
