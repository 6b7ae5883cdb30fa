#pragma once

// The device event reader's decisions: turns each input report of the mouse into the two
// signals of ActionState, start an action or ask the running one to stop. ButtonWorkers reads
// the reports and calls it; it never writes to the mouse.

#include <span>

#include "profile/mouse_profile.h"
#include "runtime/action_state.h"
#include "runtime/input_report_rules.h"

namespace mdx {

class DeviceEventReader {
  public:
    DeviceEventReader(ActionState& state, SharedProfile& profile)
        : state_(state), profile_(profile) {}

    // Applies one input report to ActionState and tells what it did.
    ReaderEffect handleReport(std::span<const std::uint8_t> report);

  private:
    ActionState& state_;
    SharedProfile& profile_;
};

}  // namespace mdx
