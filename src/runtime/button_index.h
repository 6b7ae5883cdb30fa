#pragma once

// The mouse's own index of each button (in buttonFunction order); its input reports carry
// 0xF0 + that index.

#include <array>
#include <cstdint>
#include <optional>

#include "profile/mouse_profile.h"

namespace mdx {

constexpr std::array<std::uint8_t, kButtonCount> kButtonReportIndex{1, 2, 3, 5, 4, 6, 8, 9};

// The button whose events carry eventCode, if any.
constexpr std::optional<int> buttonOfEventCode(std::uint8_t eventCode) {
    for (int button = 0; button < kButtonCount; ++button) {
        if (kButtonReportIndex[button] + 0xF0 == eventCode) {
            return button;
        }
    }
    return std::nullopt;
}

}  // namespace mdx
