// The delivered images and layouts agree: every area with a role looks different when hovered
// and, where it can be pressed or selected, when down.

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <vector>

#include "app/skin/skin_images.h"
#include "macro/notifier.h"
#include "skin/layout_loaders.h"
#include "source_paths.h"
#include "support/number_lists.h"
#include "support/recording_notifier.h"

namespace mdx::skin {
namespace {

using mdx::test::join;
using mdx::test::range;

// Pixels of the area that clearly differ between the two images.
int differingPixels(const QImage& a, const QImage& b, const LayoutArea& area) {
    // The bounds are half-open, so an area of zero width or height counts 0. The area must lie
    // inside both images, because pixel() has no valid colour to give outside them.
    int count = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // The three channel differences are added up and alpha is ignored. Differences of 20,
            // 20 and 20 make 60 and do not count; 61 does. The comparison yields 0 or 1, which is
            // what gets added.
            count += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                         std::abs(qBlue(p) - qBlue(q)) >
                     60;
        }
    }
    return count;
}

// One pair of images and the areas in which they must differ. The numbers in areas index the list
// that layout selects; page serves only to name the case in a failure.
struct StateCase {
    const char* page;
    const char* normal;
    const char* changed;
    LayoutFile layout;
    std::vector<int> areas;
};

class SkinStates : public ::testing::Test {
  protected:
    void SetUp() override {
        // Any message from loading fails the set-up, and the test body then does not run, so no
        // area is compared with a half-loaded layout.
        loadAllLayouts(MDX_SOURCE_DIR "/res/skins", UiLanguage::english(), layouts, notifier);
        ASSERT_TRUE(notifier.messages.empty());
    }
    // Main leaves the switch and shares the final return, so every path returns a reference. It
    // points into layouts and lives as long as the fixture.
    const LayoutArea& area(LayoutFile file, int n) const {
        switch (file) {
            case LayoutFile::Colour:
                return layouts.colourLayout[n];
            case LayoutFile::Advanced:
                return layouts.advancedLayout[n];
            case LayoutFile::Warning:
                return layouts.warningLayout[n];
            case LayoutFile::Main:
                break;
        }
        return layouts.mainLayout[n];
    }
    void expectVisible(const StateCase& c) {
        const QImage normal = images.loadSkinImage(QString::fromLatin1(c.normal));
        const QImage changed = images.loadSkinImage(QString::fromLatin1(c.changed));
        // A fatal failure leaves only this function, so the caller's loop still goes on to the
        // next case.
        ASSERT_FALSE(normal.isNull() || changed.isNull()) << c.page;
        for (const int n : c.areas) {
            const LayoutArea& a = area(c.layout, n);
            // At least a twentieth of the area must differ, and never fewer than 4 pixels: 40 x 20
            // needs 40, while 8 x 8 gives 64 / 20 = 3 and is raised to 4.
            EXPECT_GE(differingPixels(normal, changed, a), std::max(4, a.width * a.height / 20))
                << c.page << " " << c.changed << " area " << n;
        }
    }

    mdx::test::RecordingNotifier notifier;
    SkinLayouts layouts;
    SkinImages images{MDX_SOURCE_DIR "/res/skins"};
};

// These numbers index the main layout, also when the images are those of the advanced or colour
// page.
const std::vector<int> kCommonButtons = join({{0}, range(2, 18)});

TEST_F(SkinStates, EveryAreaWithARoleShowsItsHover) {
    const StateCase cases[] = {
        {"main", "main_normal.jpg", "main_over.jpg", LayoutFile::Main,
         join({kCommonButtons,
               range(25, 32),
               {41, 42},
               range(46, 49),
               range(54, 57),
               range(66, 113),
               range(115, 122)})},
        {"advanced", "advanced_normal.jpg", "advanced_over.jpg", LayoutFile::Main, kCommonButtons},
        {"advanced", "advanced_normal.jpg", "advanced_over.jpg", LayoutFile::Advanced,
         join({range(0, 27), {30, 31, 32}})},
        {"colour", "color_normal_pink.jpg", "color_over_red.jpg", LayoutFile::Main, kCommonButtons},
        {"colour", "color_normal_pink.jpg", "color_over_red.jpg", LayoutFile::Colour, range(0, 3)},
        {"warning", "warning_normal.jpg", "warning_over.jpg", LayoutFile::Warning, {0, 1}},
    };
    for (const StateCase& c : cases) {
        expectVisible(c);
    }
}

TEST_F(SkinStates, EverySelectableAreaShowsItsDownLook) {
    const std::vector<int> selectable = join({range(4, 11), {17, 18}});
    // Colour area 11 is compared with pink three times, against a purple, a blue and a gray image.
    const StateCase cases[] = {
        {"main", "main_normal.jpg", "main_down.jpg", LayoutFile::Main,
         join({selectable, {41, 42}, range(46, 49), range(54, 57)})},
        {"advanced", "advanced_normal.jpg", "advanced_down.jpg", LayoutFile::Main, selectable},
        {"advanced", "advanced_normal.jpg", "advanced_down.jpg", LayoutFile::Advanced,
         join({{4, 6, 7}, range(8, 27), {30}})},
        {"colour", "color_normal_pink.jpg", "color_down_purple.jpg", LayoutFile::Colour,
         join({range(0, 3), {11}})},
        {"colour", "color_normal_pink.jpg", "color_over_blue.jpg", LayoutFile::Colour, {11}},
        {"colour", "color_normal_pink.jpg", "color_normal_gray.jpg", LayoutFile::Colour, {11}},
    };
    for (const StateCase& c : cases) {
        expectVisible(c);
    }
}

}  // namespace
}  // namespace mdx::skin
