// Composed pages of the delivered skin, checked at the pixels of the areas that must come from
// the "over" or "down" image, and at the captions. No golden images: any redesign of the skin
// keeps these checks valid.

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QRegion>
#include <algorithm>
#include <cstdlib>

#include "app/skin/composed_page_fixture.h"
#include "app/skin/page_compositor.h"

namespace mdx::skin {
namespace {

// The three channel distances are summed and must exceed 30: two greys 10 apart in each channel
// give exactly 30 and count as alike, while a single channel off by 31 counts as different. Alpha
// is left out.
bool clearlyDifferent(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
               std::abs(qBlue(a) - qBlue(b)) >
           30;
}

// Among the pixels of rect where source and other clearly differ, the share at which the
// composed image is exactly source. Captions drawn on top cover a few of them.
double shareFrom(const QImage& composed, const QImage& source, const QImage& other,
                 const QRect& rect) {
    int considered = 0;
    int matched = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            // A pixel on which both images nearly agree can't tell which of them was drawn, so it
            // enters neither count.
            if (!clearlyDifferent(source.pixel(x, y), other.pixel(x, y))) {
                continue;
            }
            ++considered;
            // Equality is exact here, so a pixel blended with a letter's edge counts against the
            // share. That is why the tests ask for 0.8 or 0.95 and not 1.
            matched += composed.pixel(x, y) == source.pixel(x, y);
        }
    }
    // Three telling pixels or fewer fail the test, since a share taken from them would prove
    // little. EXPECT doesn't leave the function, so the division below still needs its guard
    // against zero.
    EXPECT_GT(considered, 3) << "the images do not differ in " << rect.x() << "," << rect.y();
    return considered == 0 ? 0.0 : double(matched) / considered;
}

// Both loops include the last row and column, because QRect::bottom() and right() are top + height
// - 1 and left + width - 1. The rectangle must lie inside the image, as QImage::pixel() needs
// valid coordinates.
int countPixels(const QImage& image, const QRect& rect, bool (*wanted)(QRgb)) {
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            count += wanted(image.pixel(x, y));
        }
    }
    return count;
}

// The limits accept a letter's core, such as (210, 50, 50), but not an edge blended halfway into a
// dark ground, such as (128, 0, 0).
bool isRed(QRgb p) {
    return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}
bool isWhite(QRgb p) {
    return qRed(p) > 225 && qGreen(p) > 225 && qBlue(p) > 225;
}

// compose() reads the fixture's state at the moment of the call, so a test changes a field and
// composes again to see the effect. A page composed earlier doesn't follow the change.
class ComposedPage : public ComposedPageFixture {
  protected:
    QImage image(const char* name) { return images.loadSkinImage(QString::fromLatin1(name)); }
    QImage compose() { return composePage(images, layouts, state); }
};

// Hovering caption 27 must also light picture area 117, while area 116 and caption 26 keep their
// normal look. The caption areas get the lower limit of 0.8 because their letters hide part of the
// background.
TEST_F(ComposedPage, HoveredFunctionCaptionAndItsButtonPicture) {
    const QImage normal = image("main_normal.jpg");
    const QImage over = image("main_over.jpg");
    const QImage down = image("main_down.jpg");
    state.hoverArea = 27;
    QImage page = compose();
    EXPECT_GT(shareFrom(page, over, normal, main(27)), 0.8);
    EXPECT_GT(shareFrom(page, over, normal, main(117)), 0.95);
    EXPECT_GT(shareFrom(page, normal, over, main(116)), 0.95);
    EXPECT_GT(countPixels(page, main(27), isRed), 10);
    EXPECT_EQ(countPixels(page, main(26), isRed), 0);
    EXPECT_GT(countPixels(page, main(26), isWhite), 10);

    // The hover stays on 27 during the press: the caption area moves on to the "down" image, but
    // picture area 117 stays with "over".
    state.pressActive = true;
    page = compose();
    EXPECT_GT(shareFrom(page, down, over, main(27)), 0.8);
    EXPECT_GT(shareFrom(page, over, normal, main(117)), 0.95);
}

// A hover repaint composes only its region: inside it the page is the whole composition's,
// on every page and with captions that reach the region's edge.
TEST_F(ComposedPage, ADirtyRegionIsComposedExactlyAsTheWholePage) {
    // The colour case drops the right half of its area, so that whatever crosses the middle is cut
    // by the region's edge. The case of area 66 goes 3 pixels beyond the area on each side.
    const struct {
        Page page;
        int hover;
        QRect region;
    } cases[] = {
        {Page::Main, 27, main(27).united(main(117))},
        {Page::Main, 66, main(66).adjusted(-3, -3, 3, 3)},
        {Page::Advanced, 0, main(9)},
        {Page::Colour, 0, colour(0).adjusted(0, 0, -colour(0).width() / 2, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.page));
        state.currentPage = c.page;
        // Each page has its own hover field. The two that don't belong to the case's page are
        // reset, or the hover of the case before would still be set.
        state.hoverArea = c.page == Page::Main ? c.hover : kNoArea;
        state.hoverAdvancedArea = c.page == Page::Advanced ? c.hover : kNoArea;
        state.hoverColourArea = c.page == Page::Colour ? c.hover : kNoArea;
        const QImage whole = compose();
        const QImage part = composePage(images, layouts, state, QRegion(c.region));
        // The partial page keeps the full size, so the region has the same coordinates in both
        // images. Pixels outside the region are not compared.
        ASSERT_EQ(part.size(), whole.size());
        EXPECT_EQ(part.copy(c.region), whole.copy(c.region));
    }
}

// Profile 3 belongs to area 6. Being current wins over being hovered, so the first check sets
// "down" against "over", the look that the hover alone would give.
TEST_F(ComposedPage, CurrentProfileKeepsItsDownLookWhileHovered) {
    const QImage normal = image("main_normal.jpg");
    const QImage over = image("main_over.jpg");
    const QImage down = image("main_down.jpg");
    state.currentConfig = 3;
    state.hoverArea = 6;
    QImage page = compose();
    EXPECT_GT(shareFrom(page, down, over, main(6)), 0.8);
    state.hoverArea = 7;
    page = compose();
    EXPECT_GT(shareFrom(page, over, normal, main(7)), 0.8);
    EXPECT_GT(shareFrom(page, down, normal, main(6)), 0.8);
    EXPECT_GT(shareFrom(page, normal, down, main(4)), 0.8);
}

// The first page is composed without choosing a tab, so the check of area 9 also relies on the
// page that PageState starts with.
TEST_F(ComposedPage, SelectedLanguageAndTab) {
    const QImage normal = image("main_normal.jpg");
    const QImage down = image("main_down.jpg");
    QImage page = compose();
    EXPECT_GT(shareFrom(page, down, normal, main(18)), 0.8);
    EXPECT_GT(shareFrom(page, normal, down, main(17)), 0.8);
    EXPECT_GT(shareFrom(page, down, normal, main(9)), 0.8);
    EXPECT_GT(shareFrom(page, normal, down, main(10)), 0.8);

    // The layouts remain the English ones loaded in SetUp; only the state changes, and the "down"
    // look must move from area 18 to area 17.
    state.uiLanguage = UiLanguage::chinese();
    page = compose();
    EXPECT_GT(shareFrom(page, down, normal, main(17)), 0.8);
    EXPECT_GT(shareFrom(page, normal, down, main(18)), 0.8);
}

TEST_F(ComposedPage, DpiBarsAndDisabledStage) {
    const QImage normal = image("main_normal.jpg");
    const QImage down = image("main_down.jpg");
    // The four bars start at areas 66, 78, 90 and 102, twelve areas apart, and value v colours
    // area start + v. So 0 still colours 66, and 11 reaches 89, the last area before the next bar.
    state.profile.dpiEnabled = {1, 0, 1, 1};
    state.profile.dpiSet = {0, 11, 3, 5};
    // Level 2 is shown at area 54 + 2 = 56. The switches of the stages are separate from it: 46 is
    // "down" for the enabled first stage, 47 normal for the disabled second one.
    state.profile.dpiLevel = 2;
    const QImage page = compose();
    EXPECT_GT(shareFrom(page, down, normal, main(46)), 0.9);
    EXPECT_GT(shareFrom(page, normal, down, main(47)), 0.9);
    EXPECT_GT(shareFrom(page, down, normal, main(56)), 0.9);
    EXPECT_GT(shareFrom(page, normal, down, main(54)), 0.9);
    // One pixel in the middle is enough for a bar's colour and keeps clear of the area's edges.
    // Where the bar has ended, it must be the normal image's own pixel.
    const auto centreColour = [&](int area) { return page.pixel(main(area).center()); };
    EXPECT_EQ(centreColour(66), qRgb(0, 0, 255));
    EXPECT_EQ(centreColour(67), normal.pixel(main(67).center()));
    EXPECT_EQ(centreColour(78 + 11), qRgb(255, 0, 255));  // a disabled stage keeps its bar
    EXPECT_EQ(centreColour(90 + 3), qRgb(255, 0, 0));
    EXPECT_EQ(centreColour(102 + 5), qRgb(128, 0, 255));
    EXPECT_EQ(centreColour(102 + 6), normal.pixel(main(108).center()));
}

TEST_F(ComposedPage, FireTimeBar) {
    const QImage normal = image("advanced_normal.jpg");
    const QImage down = image("advanced_down.jpg");
    state.currentPage = Page::Advanced;
    const QRect bar = advanced(30);
    // The right half takes what the integer division leaves, so no column is lost: a bar 101 wide
    // splits into 50 and 51.
    const QRect left(bar.left(), bar.top(), bar.width() / 2, bar.height());
    const QRect right(bar.left() + bar.width() / 2, bar.top(), bar.width() - bar.width() / 2,
                      bar.height());
    // The full bar stands for 300, so 150 puts the end of the filled part where the two halves
    // meet.
    const struct {
        int fireTime;
        bool leftDown;
        bool rightDown;
    } cases[] = {{0, false, false}, {150, true, false}, {300, true, true}};
    for (const auto& c : cases) {
        state.profile.fireTime = c.fireTime;
        const QImage page = compose();
        EXPECT_GT(shareFrom(page, c.leftDown ? down : normal, c.leftDown ? normal : down, left),
                  0.95)
            << c.fireTime;
        EXPECT_GT(shareFrom(page, c.rightDown ? down : normal, c.rightDown ? normal : down, right),
                  0.95)
            << c.fireTime;
    }
}

TEST_F(ComposedPage, ColourPreview) {
    state.currentPage = Page::Colour;
    const QImage pink = image("color_normal_pink.jpg");
    // Stages 0 to 3 each have their own image. The dark preview shows the gray image in place of
    // stage 1's pink, and stage 5, beyond the four, falls back to pink.
    const struct {
        bool dark;
        int stage;
        const char* source;
    } cases[] = {{false, 0, "color_over_blue.jpg"},  {false, 1, "color_normal_pink.jpg"},
                 {false, 2, "color_over_red.jpg"},   {false, 3, "color_down_purple.jpg"},
                 {true, 1, "color_normal_gray.jpg"}, {false, 5, "color_normal_pink.jpg"}};
    for (const auto& c : cases) {
        state.previewDark = c.dark;
        state.previewStage = c.stage;
        const QImage page = compose();
        const QImage expected = image(c.source);
        // The second image has to differ from the expected one, or shareFrom would find no pixel
        // to judge. Pink is therefore compared with red, and the others with pink.
        const QImage other = expected == pink ? image("color_over_red.jpg") : pink;
        EXPECT_GT(shareFrom(page, expected, other, colour(11)), 0.95) << c.source;
    }
}

// On this page the purple image serves as the "down" look and the pink one as normal. For area 9
// the test proves only that white text is there, not which number it shows.
TEST_F(ComposedPage, ColourPageShowsTheCurrentDpiAndTheSelectedMode) {
    state.currentPage = Page::Colour;
    state.profile.ledStatus = 2;
    state.profile.dpiLevel = 1;
    state.stageDpiCode = {5, 9, 13, 15};
    const QImage page = compose();
    EXPECT_GT(
        shareFrom(page, image("color_down_purple.jpg"), image("color_normal_pink.jpg"), colour(2)),
        0.8);
    EXPECT_GT(countPixels(page, colour(9), isWhite), 10);
}

TEST_F(ComposedPage, AdvancedCaptionsTurnRedWhenHovered) {
    state.currentPage = Page::Advanced;
    state.hoverAdvancedArea = 5;
    const QImage page = compose();
    EXPECT_GT(countPixels(page, advanced(5), isRed), 10);
    EXPECT_EQ(countPixels(page, advanced(3), isRed), 0);
    EXPECT_GT(countPixels(page, advanced(3), isWhite), 10);
    EXPECT_GT(countPixels(page, advanced(33), isWhite), 10);
}

// The size is read from the mask and not written as a number, so a skin with another window size
// still passes.
TEST_F(ComposedPage, EveryPageHasTheSizeOfTheMask) {
    const QSize size = image("main_mask.jpg").size();
    for (const Page page : {Page::Main, Page::Advanced, Page::Colour}) {
        state.currentPage = page;
        EXPECT_EQ(compose().size(), size);
    }
}

TEST_F(ComposedPage, ExtremeLayoutNumbersAreNotDrawn) {
    // With x at INT32_MAX - 3 and a width of INT32_MAX, x + width doesn't fit in 32 bits, and
    // signed overflow is undefined in C++.
    for (auto* table : {&layouts.mainLayout[0], &layouts.advancedLayout[0]}) {
        table[0] = {INT32_MAX - 3, INT32_MIN, INT32_MAX, INT32_MAX, "far"};
    }
    // Areas 66 to 113 are the four bars of twelve areas each. The value 11 set below for each
    // stage makes the bars as long as they can be, so the bad numbers are reached.
    for (int n = 66; n < 114; ++n) {
        layouts.mainLayout[n] = {INT32_MAX, INT32_MAX, 1, INT32_MIN, "x"};
    }
    state.hoverArea = 0;
    state.profile.dpiSet = {11, 11, 11, 11};
    for (const Page page : {Page::Main, Page::Advanced, Page::Colour}) {
        state.currentPage = page;
        EXPECT_FALSE(compose().isNull());
    }
}

// With no folder to read from, the images load as null. The composition must still return an image
// that can be painted; its content and size are left open.
TEST_F(ComposedPage, MissingImagesGiveABlankPageInsteadOfACrash) {
    images.setSkinsDir(QStringLiteral("/nonexistent-skin"));
    state.hoverArea = 3;
    EXPECT_FALSE(compose().isNull());
}

}  // namespace
}  // namespace mdx::skin
