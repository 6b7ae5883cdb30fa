/*
 * Checks how a mask image becomes the window's region and how the repaint region is then cut from
 * it. Most masks are built in memory with known pixels and given to shapeFromMask, whose result is
 * compared with single points or with a pixel-by-pixel scan used as the reference. The repaint
 * tests pass that region on to buildRepaintRegion, along with layouts in which only the rectangles
 * under test are set. The delivered main mask is held against isMaskHole at every pixel.
 */
#include "app/skin/mask_region.h"

#include <gtest/gtest.h>

#include <QImage>

#include "app/skin/skin_images.h"
#include "source_paths.h"
#include "support/pixelwise_mask.h"

namespace mdx::skin {
namespace {

QImage maskOf(int width, int height, QRgb fill) {
    QImage mask(width, height, QImage::Format_RGB32);
    mask.fill(fill);
    return mask;
}

// The exclusive or keeps the pixels that only one region has, so an empty result means equal
// coverage, whatever rectangles each region is made of.
bool samePixels(const QRegion& a, const QRegion& b) {
    return a.xored(b).isEmpty();
}

TEST(shapeFromMask, LightPixelsAreHoles) {
    // A pixel is a hole only when all three channels are above 100: (101, 101, 101) is one, while
    // (100, 255, 255) stays visible because of its red alone.
    const struct {
        QRgb pixel;
        bool visible;
    } cases[] = {
        {qRgb(101, 101, 101), false}, {qRgb(100, 255, 255), true},  {qRgb(255, 255, 100), true},
        {qRgb(255, 100, 255), true},  {qRgb(255, 255, 255), false}, {qRgb(0, 0, 0), true},
        {qRgb(100, 100, 100), true},  {qRgb(200, 101, 150), false},
    };
    for (const auto& c : cases) {
        QImage mask = maskOf(3, 3, qRgb(0, 0, 0));
        mask.setPixel(1, 1, c.pixel);
        const QRegion region = shapeFromMask(mask);
        EXPECT_EQ(region.contains(QPoint(1, 1)), c.visible) << std::hex << c.pixel;
        EXPECT_TRUE(region.contains(QPoint(0, 0)));
        EXPECT_TRUE(samePixels(region, test::pixelwiseMaskRegion(mask)));
    }
}

TEST(shapeFromMask, WhiteIsEmptyAndBlackIsTheWholeRectangle) {
    EXPECT_TRUE(shapeFromMask(maskOf(40, 30, qRgb(255, 255, 255))).isEmpty());
    const QRegion full = shapeFromMask(maskOf(40, 30, qRgb(0, 0, 0)));
    EXPECT_EQ(full, QRegion(0, 0, 40, 30));
    EXPECT_FALSE(full.contains(QPoint(40, 10)));
    EXPECT_FALSE(full.contains(QPoint(-1, 10)));
    EXPECT_TRUE(shapeFromMask(QImage()).isEmpty());
}

TEST(shapeFromMask, SamePixelsAsThePixelByPixelScan) {
    // Rows with several runs, runs touching the edges, repeated rows and holes in a column.
    QImage mask = maskOf(23, 17, qRgb(0, 0, 0));
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            // The first term scatters single holes, in row 0 at x = 0, 5, 10 and so on. The others
            // empty rows 9 to 11, the last column and the first ten pixels of row 3.
            const bool hole =
                (x * 7 + y * 3) % 5 == 0 || (y > 8 && y < 12) || x == 22 || (y == 3 && x < 10);
            mask.setPixel(x, y, hole ? qRgb(240, 240, 240) : qRgb(20, 30, 40));
        }
    }
    EXPECT_TRUE(samePixels(shapeFromMask(mask), test::pixelwiseMaskRegion(mask)));
    // In this format a pixel is an index into a colour table, so the result holds only if the
    // colours are looked up and not read straight from the image's bytes.
    const QImage indexed = mask.convertToFormat(QImage::Format_Indexed8);
    EXPECT_TRUE(samePixels(shapeFromMask(indexed), test::pixelwiseMaskRegion(indexed)));
}

TEST(shapeFromMask, DeliveredMainMaskIsAShapedOutline) {
    SkinImages images(MDX_SOURCE_DIR "/res/skins");
    const QImage mask = images.loadSkinImage(QStringLiteral("main_mask.jpg"));
    ASSERT_FALSE(mask.isNull());
    const QRegion region = shapeFromMask(mask);
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            const QRgb p = mask.pixel(x, y);
            // ASSERT ends the test at the first wrong pixel; a wrong threshold would otherwise
            // print a message for each of a great many pixels.
            ASSERT_EQ(region.contains(QPoint(x, y)), !isMaskHole(qRed(p), qGreen(p), qBlue(p)))
                << x << "," << y;
        }
    }
    EXPECT_FALSE(region.contains(QPoint(0, 0)));  // a cut corner
    EXPECT_TRUE(region.contains(QPoint(mask.width() / 2, mask.height() / 2)));
    EXPECT_NE(region, QRegion(region.boundingRect()));
}

TEST(RepaintRegion, CutsTheMacroControlsOutButNotTheRepeatField) {
    const QImage mask = maskOf(100, 100, qRgb(0, 0, 0));
    SkinLayouts layouts;
    // The four numbers are left, top, right and bottom, with the last two outside the rectangle:
    // the macro list ends at 90 and 50, so (89, 49) is cut out and (90, 30) is still repainted.
    layouts.nameFieldRect = {10, 10, 30, 20};
    layouts.eventListRect = {40, 10, 60, 50};
    layouts.macroListRect = {70, 10, 90, 50};
    layouts.repeatFieldRect = {10, 60, 30, 70};
    const QRegion window = shapeFromMask(mask);
    const QRegion repaint = buildRepaintRegion(window, layouts);
    for (const QPoint point : {QPoint(15, 15), QPoint(45, 30), QPoint(89, 49)}) {
        EXPECT_FALSE(repaint.contains(point)) << point.x() << "," << point.y();
    }
    for (const QPoint point : {QPoint(15, 65), QPoint(30, 15), QPoint(5, 5), QPoint(90, 30)}) {
        EXPECT_TRUE(repaint.contains(point)) << point.x() << "," << point.y();
    }
}

TEST(RepaintRegion, ARectangleOverAHoleAddsThatPart) {
    QImage mask = maskOf(100, 100, qRgb(0, 0, 0));
    for (int y = 0; y < 100; ++y) {
        for (int x = 80; x < 100; ++x) {
            mask.setPixel(x, y, qRgb(255, 255, 255));
        }
    }
    // The rectangle covers x from 70 to 89 and the hole starts at 80. Combining them flips
    // coverage inside the rectangle: 75 leaves the region and 85 joins it, while (85, 25), below
    // the rectangle, stays out.
    SkinLayouts layouts;
    layouts.macroListRect = {70, 10, 90, 20};
    const QRegion repaint = buildRepaintRegion(shapeFromMask(mask), layouts);
    EXPECT_FALSE(repaint.contains(QPoint(75, 15)));  // over the window: removed
    EXPECT_TRUE(repaint.contains(QPoint(85, 15)));   // over the hole: added
    EXPECT_FALSE(repaint.contains(QPoint(85, 25)));
}

TEST(RepaintRegion, ReversedEdgesCutTheSameRectangle) {
    SkinLayouts layouts;
    // Taken as they stand, these edges give a width of -20 and a height of -10. They must cut the
    // same pixels as {10, 10, 30, 20}, hence the point (15, 15).
    layouts.nameFieldRect = {30, 20, 10, 10};  // a negative width and height in the file
    const QRegion repaint =
        buildRepaintRegion(shapeFromMask(maskOf(50, 50, qRgb(0, 0, 0))), layouts);
    EXPECT_FALSE(repaint.contains(QPoint(15, 15)));
    EXPECT_TRUE(repaint.contains(QPoint(35, 15)));
    EXPECT_TRUE(repaint.contains(QPoint(5, 5)));
}

}  // namespace
}  // namespace mdx::skin
