#pragma once

// A point inside a window's bounding box that its shape leaves out, well away from the shape's
// edge: where the desktop, or the window below, shows through.

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <optional>

#include "app/skin/mask_region.h"

namespace mdx::test {

inline std::optional<QPoint> holeOf(const QImage& mask) {
    const QRegion shape = skin::shapeFromMask(mask);
    const QRect box = shape.boundingRect();
    for (int y = box.top() + 4; y < box.bottom() - 4; y += 4) {
        for (int x = box.left() + 4; x < box.right() - 4; x += 4) {
            if (!shape.intersects(QRect(x - 4, y - 4, 9, 9))) {
                return QPoint(x, y);
            }
        }
    }
    return std::nullopt;
}

}  // namespace mdx::test
