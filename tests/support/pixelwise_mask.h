#pragma once

// The straightforward mask scan: start from the full rectangle and remove every light pixel
// with an exclusive or of its own. Slow, but obviously right; the reference for the tests and
// the baseline of the shaping benchmark.

#include <QImage>
#include <QRegion>

#include "skin/mask.h"

namespace mdx::skin::test {

inline QRegion pixelwiseMaskRegion(const QImage& mask) {
    QRegion region(0, 0, mask.width(), mask.height());
    for (int x = 0; x < mask.width(); ++x) {
        for (int y = 0; y < mask.height(); ++y) {
            const QRgb pixel = mask.pixel(x, y);
            if (isMaskHole(qRed(pixel), qGreen(pixel), qBlue(pixel))) {
                region ^= QRegion(x, y, 1, 1);
            }
        }
    }
    return region;
}

}  // namespace mdx::skin::test
