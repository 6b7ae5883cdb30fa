#pragma once

#include <cstdint>
#include <span>

#include "skin/layout.h"

namespace mdx::skin {

constexpr int kNoArea = 255;

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(const Point&) const = default;
};

// Whether the area covers the point: x <= px < x + width and y <= py < y + height.
bool areaContains(const LayoutArea& area, Point point);

// The lowest-numbered area among 0..last that covers the point, or kNoArea. A last beyond the
// table stops at its end.
int hitTest(Point point, std::span<const LayoutArea> areas, int last);

}  // namespace mdx::skin
