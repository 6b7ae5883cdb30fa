#pragma once

// The command line's side of the resident instance's session bus service: whether an instance
// (the window or `mdx-gmouse run`) runs, its state, and its methods. Only the user's own session
// bus is asked (DBUS_SESSION_BUS_ADDRESS, else the bus socket of the runtime folder); no bus
// means no instance runs.

#include <memory>
#include <optional>
#include <string>

#include "base/status.h"
#include "session/resident_state.h"

struct sd_bus;

namespace mdx::cli {

// A refused or failed call: the D-Bus error's name and the service's own message.
struct InstanceError {
    std::string name;
    std::string message;
};
using InstanceReply = std::optional<InstanceError>;  // empty: done

class RunningInstance {
  public:
    // The running instance, or nothing when none runs (or no session bus is there).
    static std::optional<RunningInstance> find();

    RunningInstance(RunningInstance&&) noexcept;
    RunningInstance& operator=(RunningInstance&&) noexcept;
    ~RunningInstance();

    Result<ResidentState> state();

    InstanceReply applyProfile(int profile);
    InstanceReply setDpiStage(int stage);
    InstanceReply reload();
    InstanceReply showWindow();
    InstanceReply quit();
    // The id of the application the instance sees in front, "" when it knows none.
    Result<std::string> activeApplication();

  private:
    struct BusUnref {
        void operator()(sd_bus* bus) const;
    };
    explicit RunningInstance(std::unique_ptr<sd_bus, BusUnref> bus);

    std::unique_ptr<sd_bus, BusUnref> bus_;
};

// True when the error says the instance has ended since it was found.
bool instanceEnded(const InstanceError& error);

}  // namespace mdx::cli
