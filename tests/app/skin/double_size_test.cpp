// The skin on a screen with a device pixel ratio above 1: the images at that ratio, the page
// composed in the screen's pixels from them, and a skins folder without double-size files.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QRegion>
#include <QTemporaryDir>
#include <cmath>

#include "app/skin/composed_page_fixture.h"
#include "app/skin/page_compositor.h"
#include "app/skin/skin_images.h"
#include "skin/layout_loaders.h"
#include "source_paths.h"
#include "support/recording_notifier.h"

// Named: the unity build puts the folder's tests into one file.
namespace mdx::skin::double_size_test {
namespace {

const QString kSkins = QStringLiteral(MDX_SOURCE_DIR "/res/skins");
constexpr QSize kWindow{800, 600};

QRect scaled(const QRect& rect, int factor) {
    return {rect.x() * factor, rect.y() * factor, rect.width() * factor, rect.height() * factor};
}

int difference(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

// The mean difference per pixel of two images of the same size, over rect.
double meanDifference(const QImage& a, const QImage& b, const QRect& rect) {
    long sum = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            sum += difference(a.pixel(x, y), b.pixel(x, y));
        }
    }
    return double(sum) / (long{rect.width()} * rect.height());
}

// A copy of the delivered skin without its double-size files, as a skin of the user's own.
QString copyWithoutDoubleSize(const QTemporaryDir& scratch) {
    const QDir delivered(kSkins);
    for (const QString& name : delivered.entryList({QStringLiteral("*.jpg")}, QDir::Files)) {
        if (!name.contains(QStringLiteral("@2x"))) {
            EXPECT_TRUE(QFile::copy(delivered.filePath(name), scratch.filePath(name)))
                << name.toStdString();
        }
    }
    return scratch.path();
}

TEST(SkinImagesAtARatio, DoubleSizeFilesScaledToTheRatioAndTheFileAtOne) {
    SkinImages images(kSkins);
    const QImage original = images.loadSkinImage(QStringLiteral("advanced menu_over.jpg"));
    const QImage doubled(kSkins + QStringLiteral("/advanced menu_over@2x.jpg"));
    ASSERT_FALSE(doubled.isNull());
    ASSERT_EQ(doubled.size(), original.size() * 2);

    EXPECT_EQ(images.loadSkinImage(QStringLiteral("advanced menu_over.jpg"), 1).cacheKey(),
              original.cacheKey());
    const QImage two = images.loadSkinImage(QStringLiteral("advanced menu_over.jpg"), 2);
    EXPECT_EQ(two.devicePixelRatio(), 2);
    EXPECT_EQ(two, doubled.convertToFormat(QImage::Format_RGB32)) << "the file as it is";
    EXPECT_EQ(images.loadSkinImage(QStringLiteral("advanced menu_over.jpg"), 2).cacheKey(),
              two.cacheKey())
        << "decoded once";

    const QImage oneAndAHalf = images.loadSkinImage(QStringLiteral("advanced menu_over.jpg"), 1.5);
    EXPECT_EQ(oneAndAHalf.size(), deviceSize(original.size(), 1.5));
    EXPECT_EQ(oneAndAHalf.devicePixelRatio(), 1.5);
    // Drawn from the double-size file: closer to it than to the file scaled up.
    const QImage fromDoubled =
        doubled.scaled(oneAndAHalf.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage fromOriginal =
        original.scaled(oneAndAHalf.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LT(meanDifference(oneAndAHalf, fromDoubled, oneAndAHalf.rect()), 1);
    EXPECT_GT(meanDifference(oneAndAHalf, fromOriginal, oneAndAHalf.rect()), 3);

    EXPECT_TRUE(images.loadSkinImage(QStringLiteral("none.jpg"), 2).isNull());
}

TEST(SkinImagesAtARatio, WithoutAUsableDoubleSizeFileTheFileIsScaledUp) {
    QTemporaryDir scratch;
    const QString skins = copyWithoutDoubleSize(scratch);
    // A double-size file of another size is not one: the file is used.
    QImage wrong(100, 100, QImage::Format_RGB32);
    wrong.fill(Qt::red);
    ASSERT_TRUE(wrong.save(scratch.filePath(QStringLiteral("menu_over@2x.jpg"))));
    SkinImages images(skins);
    for (const char* name : {"main_over.jpg", "menu_over.jpg"}) {
        SCOPED_TRACE(name);
        const QImage original = images.loadSkinImage(QString::fromLatin1(name));
        for (const qreal ratio : {1.5, 2.0}) {
            const QImage image = images.loadSkinImage(QString::fromLatin1(name), ratio);
            ASSERT_EQ(image.size(), deviceSize(original.size(), ratio));
            EXPECT_EQ(image.devicePixelRatio(), ratio);
            const QImage expected =
                original.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            EXPECT_LT(meanDifference(image, expected, image.rect()), 1);
        }
    }
}

class PageAtARatio : public ComposedPageFixture {
  protected:
    QImage compose(qreal ratio, const QRegion& dirty = QRegion()) {
        return composePage(images, layouts, state, dirty, ratio);
    }
};

TEST_F(PageAtARatio, EveryPageHasTheWindowSizeInTheScreensPixels) {
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
        for (const Page page : {Page::Main, Page::Advanced, Page::Colour}) {
            state.currentPage = page;
            const QImage composed = compose(ratio);
            EXPECT_EQ(composed.size(), deviceSize(kWindow, ratio)) << ratio;
            EXPECT_EQ(composed.devicePixelRatio(), ratio);
            EXPECT_EQ(composed.deviceIndependentSize().toSize(), kWindow);
        }
    }
}

// Counted in a caption's pixels: the bright core of the letters and their grey edge.
struct Letters {
    int core = 0;
    int edge = 0;
};

Letters letters(const QImage& image, const QRect& rect) {
    Letters count;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            count.core += grey > 200;
            count.edge += grey > 90 && grey <= 200;
        }
    }
    return count;
}

TEST_F(PageAtARatio, AtTwoTheAreasComeFromTheDoubleSizeImagesAndTheLettersAreSharp) {
    state.hoverArea = 27;
    const QImage page = compose(2);
    const QImage over = images.loadSkinImage(QStringLiteral("main_over.jpg"), 2);
    const QImage normal = images.loadSkinImage(QStringLiteral("main_normal.jpg"), 2);
    // The mouse picture's wheel zone is lit from the "over" image, pixel for pixel.
    const QRect zone = scaled(main(117), 2);
    EXPECT_EQ(page.copy(zone), over.copy(zone));
    EXPECT_NE(page.copy(zone), normal.copy(zone));

    // The labels composed at 1 and shown scaled up, as the desktop would, against the labels
    // drawn at 2: the letters have the same place and weight, but their grey edge is half as
    // wide (measured: 0.43 to 0.59 times as many edge pixels per core pixel).
    const QImage upscaled = compose(1).scaled(page.size());
    for (const int area : {19, 20, 24, 43}) {
        SCOPED_TRACE(area);
        const QRect caption = scaled(main(area), 2);
        const Letters sharp = letters(page, caption);
        const Letters blurred = letters(upscaled, caption);
        EXPECT_GT(sharp.core, blurred.core / 2);
        EXPECT_LT(sharp.core, blurred.core * 2);
        EXPECT_LT(double(sharp.edge) / sharp.core, 0.75 * blurred.edge / blurred.core);
    }
}

// The hover path composes only the region it repaints: there it matches the whole page, also
// where an area's edge falls between two pixels of the screen.
TEST_F(PageAtARatio, ADirtyRegionIsComposedExactlyAsTheWholePage) {
    state.hoverArea = 27;
    const QRegion dirty = QRegion(main(27)) + main(117) + main(66).adjusted(-3, -3, 3, 3);
    for (const qreal ratio : {1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage whole = compose(ratio);
        const QImage part = compose(ratio, dirty);
        for (const QRect& rect : dirty) {
            const QRect inside(std::ceil(rect.x() * ratio), std::ceil(rect.y() * ratio),
                               std::floor(rect.width() * ratio), std::floor(rect.height() * ratio));
            EXPECT_EQ(part.copy(inside), whole.copy(inside));
        }
    }
}

TEST_F(PageAtARatio, ASkinWithoutDoubleSizeFilesIsScaledUpAndStillComposed) {
    QTemporaryDir scratch;
    images.setSkinsDir(copyWithoutDoubleSize(scratch));
    state.hoverArea = 27;
    const QImage page = compose(2);
    ASSERT_EQ(page.size(), kWindow * 2);
    const QImage over = images.loadSkinImage(QStringLiteral("main_over.jpg"), 2);
    const QRect zone = scaled(main(117), 2);
    EXPECT_EQ(page.copy(zone), over.copy(zone));
    // The captions are drawn at 2 all the same.
    EXPECT_GT(letters(page, scaled(main(26), 2)).core, 20);
}

TEST_F(PageAtARatio, MissingImagesOrExtremeLayoutNumbersStillGiveAPage) {
    for (int n = 66; n < 114; ++n) {
        layouts.mainLayout[n] = {INT32_MAX, INT32_MAX, 1, INT32_MIN, "x"};
    }
    layouts.mainLayout[0] = {INT32_MAX - 3, INT32_MIN, INT32_MAX, INT32_MAX, "far"};
    state.hoverArea = 0;
    EXPECT_EQ(compose(2).size(), kWindow * 2);
    images.setSkinsDir(QStringLiteral("/nonexistent-skin"));
    for (const qreal ratio : {1.5, 2.0}) {
        const QImage page = compose(ratio);
        EXPECT_FALSE(page.isNull());
        EXPECT_EQ(page.devicePixelRatio(), ratio);
    }
}

}  // namespace
}  // namespace mdx::skin::double_size_test
