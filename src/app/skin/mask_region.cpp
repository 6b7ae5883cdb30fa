/*
 * Turns a mask image into a window shape and derives the repaint region from such a shape. Each
 * row is reduced to runs of visible pixels, and consecutive rows with equal runs become one band
 * of rectangles, which keeps the region small.
 */
#include "app/skin/mask_region.h"

#include <QRect>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "skin/mask.h"

namespace mdx::skin {
namespace {

struct Run {
    int begin;
    int end;
    bool operator==(const Run&) const = default;
};

// Ends are exclusive: with only pixels 1, 2 and 4 of a row visible, the runs are {1, 3} and {4,
// 5}.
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

// The rectangle between two pairs of edges, in either order (as a region rectangle takes them).
QRect between(const LayoutRect& rect) {
    // Subtracts in 64 bits, as the distance between two 32-bit edges may not fit in 32; edges 10
    // and 4 give 6 in either order.
    const auto span = [](std::int32_t a, std::int32_t b) {
        return static_cast<int>(std::min<std::int64_t>(std::abs(std::int64_t{b} - a), INT32_MAX));
    };
    return {std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
            span(rect.left, rect.right), span(rect.top, rect.bottom)};
}

}  // namespace

QRegion shapeFromMask(const QImage& mask) {
    // The scan lines are read as QRgb below, so other formats are converted to 32 bits per pixel
    // first.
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
        // If rows 0 to 2 match and row 3 differs, the band is added with top 0 and height 3. Rows
        // without visible pixels form an empty band, which adds nothing.
        if (row != band) {
            addBand(band, bandTop, y - bandTop, rects);
            band.swap(row);
            bandTop = y;
        }
    }
    // No differing row follows the last band, so it is added here.
    addBand(band, bandTop, pixels.height() - bandTop, rects);
    QRegion region;
    if (!rects.empty()) {
        // setRects() needs rectangles sorted by top, then left, with equal heights within a band
        // and none touching sideways; the scan order and the maximal runs ensure this.
        region.setRects(rects.data(), static_cast<int>(rects.size()));
    }
    return region;
}

QRegion buildRepaintRegion(const QRegion& windowRegion, const SkinLayouts& layouts) {
    QRegion region = windowRegion;
    for (const LayoutRect& cut : repaintCutouts(layouts)) {
        // Exclusive or toggles, so a part covered by two cutouts returns to its former state.
        region ^= between(cut);
    }
    return region;
}

}  // namespace mdx::skin
