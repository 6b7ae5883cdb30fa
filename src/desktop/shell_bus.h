#pragma once

// The session bus as the desktop backends use it (KWin's settings, the KWin and GNOME Shell
// focus sources): a connection, whether a name is there, and the text of a failed call.

#include <systemd/sd-bus.h>

#include <memory>
#include <string>
#include <string_view>

#include "base/status.h"

namespace mdx::shell_bus {

// The names of the program's own service, which the KWin script and the Shell extension call.
inline constexpr std::string_view kService = "org.mdxgmouse.Mouse1";
inline constexpr std::string_view kPath = "/org/mdxgmouse/Mouse1";
inline constexpr std::string_view kInterface = "org.mdxgmouse.Mouse1";
inline constexpr std::string_view kMethod = "SetActiveApplication";

struct BusUnref {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using BusPtr = std::unique_ptr<sd_bus, BusUnref>;

struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using MessagePtr = std::unique_ptr<sd_bus_message, MessageUnref>;

// sd_bus_error freed on every path.
class BusError {
  public:
    BusError() = default;
    ~BusError() { sd_bus_error_free(&error_); }
    BusError(const BusError&) = delete;
    BusError& operator=(const BusError&) = delete;

    sd_bus_error* get() { return &error_; }
    bool is(const char* name) const { return sd_bus_error_has_name(&error_, name) != 0; }
    std::string text(int result) const;

  private:
    sd_bus_error error_ = SD_BUS_ERROR_NULL;
};

// address empty: the user's session bus.
Result<BusPtr> open(const std::string& address);

// Whether a program holds name on the bus.
bool hasOwner(sd_bus* bus, const char* name);

}  // namespace mdx::shell_bus
