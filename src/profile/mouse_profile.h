#pragma once

#include <array>
#include <cstdint>
#include <mutex>

namespace mdx {

// The code of a button's function, 0-54 (see function_table.h).
using ButtonFunction = std::int32_t;

constexpr int kButtonCount = 8;
constexpr int kDpiStageCount = 4;

// One complete set of settings of the mouse. Loading checks no ranges.
struct MouseProfile {
    std::array<ButtonFunction, kButtonCount> buttonFunction{};
    std::int32_t dpiLevel = 0;
    std::int32_t wheelStatus = 0;
    std::int32_t macroMode = 0;
    std::array<std::uint8_t, kDpiStageCount> dpiSet{};
    std::array<std::uint8_t, kDpiStageCount> dpiEnabled{};
    std::uint8_t ledStatus = 0;
    std::uint8_t pointerSpeed = 0;
    std::uint8_t wheelSpeed = 0;
    std::uint8_t pollingRate = 0;
    std::int32_t fireTime = 0;

    bool operator==(const MouseProfile&) const = default;
};

// The one in-memory profile of the process. The window edits it and the action executor
// changes dpiLevel and pollingRate from its own thread, so every access goes through
// profileLock.
class SharedProfile {
  public:
    MouseProfile get() const {
        std::lock_guard lock(profileLock_);
        return profile_;
    }
    void set(const MouseProfile& profile) {
        std::lock_guard lock(profileLock_);
        profile_ = profile;
    }
    // Runs edit(MouseProfile&) under the lock and returns what it returns.
    template <class Edit>
    auto update(Edit&& edit) {
        std::lock_guard lock(profileLock_);
        return edit(profile_);
    }

  private:
    mutable std::mutex profileLock_;
    MouseProfile profile_;
};

}  // namespace mdx
