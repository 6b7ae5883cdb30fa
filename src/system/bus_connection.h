#pragma once

// A connection to a D-Bus bus through sd-bus, and the handles every user of the bus needs: the
// connection, a message and an error, each freed on every path.

#include <systemd/sd-bus.h>

#include <memory>
#include <string>

namespace mdx::bus {

struct BusUnref {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using BusPtr = std::unique_ptr<sd_bus, BusUnref>;

struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using MessagePtr = std::unique_ptr<sd_bus_message, MessageUnref>;

class BusError {
  public:
    BusError() = default;
    ~BusError() { sd_bus_error_free(&error_); }
    BusError(const BusError&) = delete;
    BusError& operator=(const BusError&) = delete;

    sd_bus_error* get() { return &error_; }
    const sd_bus_error& error() const { return error_; }
    bool is(const char* name) const { return sd_bus_error_has_name(&error_, name) != 0; }
    // The peer's message, or the error number of a call that failed without one.
    std::string text(int result) const;

  private:
    sd_bus_error error_ = SD_BUS_ERROR_NULL;
};

enum class BusKind { Session, System };

// Connects to the bus at address, or to the user's session bus or the system bus when address
// is empty. Returns sd-bus's result: negative errno on failure, with *bus left null.
int connectBus(BusKind kind, const std::string& address, sd_bus** bus);

}  // namespace mdx::bus
