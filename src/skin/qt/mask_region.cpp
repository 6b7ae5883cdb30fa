/*
 * Turns a mask image into a window region and derives the repaint region from such a region. Each
 * row is reduced to runs of pixels that are not holes; consecutive rows with equal runs form one
 * band, and only a finished band becomes rectangles. The repaint region is that shape with the
 * layout's cutouts toggled.
 */
#include "skin/qt/mask_region.h"

#include <QRect>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "skin/mask.h"

namespace mdx::skin {
namespace {

// Half-open: begin 2 and end 5 cover pixels 2, 3 and 4.
struct Run {
    int begin;
    int end;
    bool operator==(const Run&) const = default;
};

void visibleRuns(const QRgb* line, int width, std::vector<Run>& runs) {
    runs.clear();
    int x = 0;
    while (x < width) {
        while (x < width && isMaskHole(qRed(line[x]), qGreen(line[x]), qBlue(line[x]))) {
            ++x;
        }
        const int begin = x;
        while (x < width && !isMaskHole(qRed(line[x]), qGreen(line[x]), qBlue(line[x]))) {
            ++x;
        }
        if (x > begin) {
            runs.push_back({begin, x});
        }
    }
}

void addBand(const std::vector<Run>& runs, int top, int height, std::vector<QRect>& rects) {
    for (const Run& run : runs) {
        rects.emplace_back(run.begin, top, run.end - run.begin, height);
    }
}

// The size from one edge to the other; reversed edges give an empty rectangle.
int extent(std::int32_t from, std::int32_t to) {
    // Subtracting in 64 bits keeps far-apart edges from overflowing before the clamp.
    return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{to} - from, 0, INT32_MAX));
}

}  // namespace

QRegion ShapeFromMask(const QImage& mask) {
    const QImage pixels =
        mask.format() == QImage::Format_RGB32 || mask.format() == QImage::Format_ARGB32
            ? mask
            : mask.convertToFormat(QImage::Format_RGB32);
    std::vector<QRect> rects;
    std::vector<Run> band;
    std::vector<Run> row;
    int bandTop = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        visibleRuns(reinterpret_cast<const QRgb*>(pixels.constScanLine(y)), pixels.width(), row);
        // On the first row band is still empty, so closing it adds no rectangle.
        if (row != band) {
            addBand(band, bandTop, y - bandTop, rects);
            band.swap(row);
            bandTop = y;
        }
    }
    // No differing row follows the last band, so it is closed here.
    addBand(band, bandTop, pixels.height() - bandTop, rects);
    QRegion region;
    if (!rects.empty()) {
        // setRects needs rectangles sorted by top, then left, without overlap; the scan order
        // provides that.
        region.setRects(rects.data(), static_cast<int>(rects.size()));
    }
    return region;
}

QRegion buildRepaintRegion(const QRegion& windowRegion, const SkinLayouts& layouts) {
    QRegion region = windowRegion;
    for (const LayoutRect& cut : repaintCutouts(layouts)) {
        // XOR removes the part of a cutout inside the region but adds any part outside it.
        region ^=
            QRect(cut.left, cut.top, extent(cut.left, cut.right), extent(cut.top, cut.bottom));
    }
    return region;
}

}  // namespace mdx::skin
