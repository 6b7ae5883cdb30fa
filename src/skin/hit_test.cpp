/*
 * Finds the area under a point by a scan in table order, so where areas overlap the lower index
 * wins.
 */
#include "skin/hit_test.h"

#include <algorithm>

namespace mdx::skin {

bool areaContains(const LayoutArea& area, Point point) {
    const std::int64_t px = point.x;
    const std::int64_t py = point.y;
    return area.x <= px && px < std::int64_t{area.x} + area.width && area.y <= py &&
           py < std::int64_t{area.y} + area.height;
}

int hitTest(Point point, std::span<const LayoutArea> areas, int last) {
    // last is inclusive, hence + 1, added in 64 bits; a last of -1 scans nothing.
    const auto end = std::min<std::int64_t>(std::int64_t{last} + 1, std::ssize(areas));
    for (int n = 0; n < end; ++n) {
        if (areaContains(areas[n], point)) {
            return n;
        }
    }
    return kNoArea;
}

}  // namespace mdx::skin
