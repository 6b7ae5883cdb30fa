#pragma once

// ActionState: what the device event reader, the action executor, ApplyProfile and the start
// sequence tell each other. Every field is an atomic that one thread writes and another reads.

#include <array>
#include <atomic>

#include "profile/mouse_profile.h"

namespace mdx {

struct ActionState {
    // Per button in buttonFunction order: the mouse switches DPI / report rate itself and the
    // executor follows it. Written by ApplyProfile.
    std::array<std::atomic<int>, kButtonCount> dpiButton{};
    std::array<std::atomic<int>, kButtonCount> pollingButton{};
};

}  // namespace mdx
