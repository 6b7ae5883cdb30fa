/*
 * Turns a position and size into edges, adding in 64 bits first, so an oversized width ends at the
 * largest coordinate instead of wrapping negative.
 */
#include "skin/layout.h"

#include <algorithm>
#include <limits>

namespace mdx::skin {

std::int32_t saturated(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

LayoutRect rectOf(const LayoutArea& area) {
    return {area.x, area.y, saturated(std::int64_t{area.x} + area.width),
            saturated(std::int64_t{area.y} + area.height)};
}

}  // namespace mdx::skin
