#pragma once

#include <QRect>
#include <algorithm>
#include <cstdint>

#include "skin/layout.h"

namespace mdx::skin {

// A layout rectangle in window coordinates. One an edited layout turned inside out covers
// nothing.
inline QRect toQRect(const LayoutRect& rect) {
    const auto extent = [](std::int32_t from, std::int32_t to) {
        return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{to} - from, 0, INT32_MAX));
    };
    return QRect(rect.left, rect.top, extent(rect.left, rect.right), extent(rect.top, rect.bottom));
}

}  // namespace mdx::skin
