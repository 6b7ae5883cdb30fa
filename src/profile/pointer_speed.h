#pragma once

// The desktop pointer speed a profile's pointerSpeed step stands for.

#include <array>
#include <cstdint>

namespace mdx {

// The desktop pointer speed (1-20) of each pointerSpeed step; other steps get the last one.
inline constexpr std::array<int, 10> kPointerSpeedOfStep{1, 2, 4, 6, 8, 10, 12, 14, 16, 18};

constexpr int pointerSpeedOfStep(std::uint8_t step) {
    return kPointerSpeedOfStep[step < kPointerSpeedOfStep.size() ? step
                                                                 : kPointerSpeedOfStep.size() - 1];
}

}  // namespace mdx
