#include "skin/layout.h"

#include <algorithm>
#include <limits>

namespace mdx::skin {
namespace {

std::int32_t saturatedSum(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = std::int64_t{a} + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

LayoutRect rectOf(const LayoutArea& area) {
    return {area.x, area.y, saturatedSum(area.x, area.width), saturatedSum(area.y, area.height)};
}

}  // namespace mdx::skin
