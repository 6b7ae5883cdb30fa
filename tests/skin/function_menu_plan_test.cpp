/*
 * Checks the function menu from its geometry to what is painted: mask sizes give row heights,
 * points become rows, rows become function codes or open a submenu, and the submenu gets its place
 * on the screen. The resulting plan is a list of image copies and captions, so it can be compared
 * without drawing. Rows count from 1, with kNoRow for a miss. The last test does the same for the
 * warning's buttons, with areas loaded from the delivered layout.
 */
#include "skin/function_menu_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "skin/layout_loaders.h"
#include "skin/skin_test_support.h"
#include "skin/warning_plan.h"

namespace mdx::skin {
namespace {

// The sizes of the shipped masks: 184 x 281 for the menu and 184 x 337 for the submenu, rows of
// 28 pixels in both.
constexpr int kMaskWidth = 184;
// 281 is ten rows of 28 and one line more, and 337 is twelve rows and one line. That bottom line
// belongs to no row.
constexpr int kMenuMaskHeight = 281;
constexpr int kSubMenuMaskHeight = 337;
const MenuGeometry kMenu = menuGeometry(kMaskWidth, kMenuMaskHeight);

TEST(FunctionMenuGeometry, RowsComeFromTheMaskHeights) {
    EXPECT_EQ(kMenu.width, 184);
    EXPECT_EQ(kMenu.rowHeight, 28);
    EXPECT_EQ(kMenu.height(), 281);
    struct Case {
        int rows;
        int height;
    };
    // A submenu is as high as its own rows and the bottom line, not as its mask: 6 * 28 + 1 = 169.
    // Without rows the line goes too, and the height is 0, not 1.
    for (const Case c : {Case{6, 169}, Case{12, 337}, Case{1, 29}, Case{0, 0}}) {
        const MenuGeometry sub = subMenuGeometry(kMaskWidth, kSubMenuMaskHeight, c.rows);
        EXPECT_EQ(sub.rowHeight, 28);
        EXPECT_EQ(sub.height(), c.height) << c.rows << " rows";
    }
    // A mask smaller than its rows gives rows of no height: no row can be hit.
    EXPECT_EQ(rowAt(menuGeometry(184, 9), {5, 0}), kNoRow);
}

TEST(FunctionMenuGeometry, HitTestFindsTheRowAndNothingOnTheBottomLineOrOutside) {
    struct Case {
        Point point;
        int row;
    };
    // Rows are half open: y 27 is the last line of row 1 and y 28 the first of row 2. Row 10 ends
    // at y 279, x ends at 183, and y 280 is the bottom line.
    const Case cases[] = {
        {{0, 0}, 1},          {{183, 27}, 1},      {{0, 28}, 2},       {{100, 279}, 10},
        {{100, 280}, kNoRow}, {{184, 10}, kNoRow}, {{-1, 10}, kNoRow}, {{10, -1}, kNoRow},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rowAt(kMenu, c.point), c.row) << c.point.x << "," << c.point.y;
    }
    // Three rows cover y 0 to 83, so 84 is the bottom line here, although the mask itself goes on
    // to 336.
    const MenuGeometry three = subMenuGeometry(kMaskWidth, kSubMenuMaskHeight, 3);
    EXPECT_EQ(rowAt(three, {5, 83}), 3);
    EXPECT_EQ(rowAt(three, {5, 84}), kNoRow);
}

TEST(FunctionMenuRows, RowsOneToSixStoreTheirCodeAndSevenToTenOpenTheirGroups) {
    for (int row = 1; row <= 6; ++row) {
        EXPECT_EQ(menuRowCode(row), row);
        EXPECT_FALSE(opensSubMenu(row));
        // The twelve macros passed in make no difference to a row that opens no group.
        EXPECT_EQ(subMenuRowCount(row, 12), 0);
    }
    for (int row = 7; row <= 10; ++row) {
        EXPECT_EQ(menuRowCode(row), std::nullopt);
        EXPECT_TRUE(opensSubMenu(row));
    }
    // Zero and the rows past the tenth are answered like a miss, so a caller may pass on what
    // rowAt() returned without checking it first.
    for (const int row : {0, 11, 12, kNoRow}) {
        EXPECT_EQ(menuRowCode(row), std::nullopt);
        EXPECT_FALSE(opensSubMenu(row));
    }
}

TEST(FunctionMenuRows, EverySubmenuRowGivesItsGroupsCode) {
    // Codes run on within a group, but the groups do not follow the order of the menu: row 9 gives
    // 41 to 52 and row 10 gives 31 to 38.
    struct Group {
        int row;
        int rows;
        int firstCode;
    };
    // Row 9 offers the user macros there are: twelve here.
    for (const Group g : {Group{7, 6, 11}, Group{8, 10, 21}, Group{9, 12, 41}, Group{10, 8, 31}}) {
        SCOPED_TRACE(g.row);
        EXPECT_EQ(subMenuRowCount(g.row, 12), g.rows);
        // The first submenu row gives firstCode itself, hence the - 1: the tenth row of menu row 8
        // gives 21 + 10 - 1 = 30.
        for (int sub = 1; sub <= g.rows; ++sub) {
            EXPECT_EQ(subMenuRowCode(g.row, sub, 12), g.firstCode + sub - 1) << "row " << sub;
        }
        // The rows just before and just after the group have no code, so the code of a
        // neighbouring group cannot leak in.
        EXPECT_EQ(subMenuRowCode(g.row, 0, 12), std::nullopt);
        EXPECT_EQ(subMenuRowCode(g.row, g.rows + 1, 12), std::nullopt);
        EXPECT_EQ(subMenuRowCode(g.row, kNoRow, 12), std::nullopt);
    }
}

TEST(FunctionMenuRows, TheMacroGroupHasOneRowPerUserMacro) {
    EXPECT_EQ(subMenuRowCount(9, 3), 3);
    // The second macro is 41 + 2 - 1 = 42. A fourth row would be 44, a code the table has room
    // for, but with three macros it is refused.
    EXPECT_EQ(subMenuRowCode(9, 2, 3), 42);
    EXPECT_EQ(subMenuRowCode(9, 4, 3), std::nullopt);
    EXPECT_EQ(subMenuRowCount(9, 0), 0);
    EXPECT_EQ(subMenuRowCode(9, 1, 0), std::nullopt);
    // A count beyond the table (an edited macro file) offers the twelve slots.
    EXPECT_EQ(subMenuRowCount(9, 40), 12);
    EXPECT_EQ(subMenuRowCount(9, -1), 0);
    // The other groups do not depend on the macros.
    EXPECT_EQ(subMenuRowCount(8, 0), 10);
}

// The numbers are left, top, right and bottom, not a width and height. Right and bottom are
// exclusive: a menu 281 high may start at 1080 - 281.
const LayoutRect kLargeScreen{0, 0, 1920, 1080};

TEST(SubMenuPlacement, BesideTheMenuWithItsLastRowLevelWithTheHoveredRow) {
    struct Case {
        int row;
        int rows;
        int rowsBelowMenuTop;
    };
    // Row 7 opens six rows one row down, row 8 ten rows two rows up, row 9 with three macros six
    // rows down, row 10 eight rows two rows down.
    for (const Case c : {Case{7, 6, 1}, Case{8, 10, -2}, Case{9, 3, 6}, Case{10, 8, 2}}) {
        const MenuGeometry sub = subMenuGeometry(kMaskWidth, kSubMenuMaskHeight, c.rows);
        const Point at = subMenuPosition({500, 400}, kMenu, sub, c.row, kLargeScreen);
        EXPECT_EQ(at.x, 500 + 184) << c.row;
        // The submenu starts (hovered row - its row count) rows below the menu's top. For row 7
        // with six rows that is 7 - 6 = 1, so y is 428; for row 8 with ten it is -2, so y is 344.
        EXPECT_EQ(at.y, 400 + c.rowsBelowMenuTop * 28) << c.row;
    }
}

TEST(SubMenuPlacement, StaysOnTheScreen) {
    const MenuGeometry ten = subMenuGeometry(kMaskWidth, kSubMenuMaskHeight, 10);
    struct Case {
        const char* what;
        Point menu;
        int row;
        Point expected;
    };
    // At the right edge the submenu would span 1910 to 2094, past 1920, so it flips to x 1542. At
    // the top, 20 - 56 = -36 becomes 0. At the bottom, 980 + 28 + 169 = 1177 passes 1080, so it
    // moves up to 911.
    const Case cases[] = {
        // no room on the right: on the menu's left
        {"right edge", {1920 - 184 - 10, 400}, 8, {1920 - 184 - 10 - 184, 400 - 56}},
        // two rows above the menu would start above the screen
        {"top edge", {100, 20}, 8, {284, 0}},
        // six rows from one row down would pass the bottom
        {"bottom edge", {100, 980}, 7, {284, 1080 - 169}},
    };
    for (const Case& c : cases) {
        const MenuGeometry sub =
            c.row == 8 ? ten : subMenuGeometry(kMaskWidth, kSubMenuMaskHeight, 6);
        const Point at = subMenuPosition(c.menu, kMenu, sub, c.row, kLargeScreen);
        EXPECT_EQ(at.x, c.expected.x) << c.what;
        EXPECT_EQ(at.y, c.expected.y) << c.what;
        EXPECT_LE(at.x + sub.width, kLargeScreen.right) << c.what;
        EXPECT_LE(at.y + sub.height(), kLargeScreen.bottom) << c.what;
    }
}

TEST(SubMenuPlacement, TheMenuItselfIsMovedOntoTheScreen) {
    const Point inside = keptOnScreen({300, 200}, 184, 281, kLargeScreen);
    EXPECT_EQ(inside.x, 300);
    EXPECT_EQ(inside.y, 200);
    const Point corner = keptOnScreen({1900, 1000}, 184, 281, kLargeScreen);
    EXPECT_EQ(corner.x, 1920 - 184);
    EXPECT_EQ(corner.y, 1080 - 281);
    // This screen does not start at 0, so the menu is moved to the screen's own left and top and
    // not to the origin.
    const Point offset = keptOnScreen({-50, -50}, 184, 281, {100, 100, 800, 600});
    EXPECT_EQ(offset.x, 100);
    EXPECT_EQ(offset.y, 100);
}

// Supplies names that show where a caption came from: "f" and the code for the functions, and
// three distinct names for the macros.
class MenuPlanTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int code = 1; code < kFunctionNameCount; ++code) {
            layouts.functionNames[code] = "f" + std::to_string(code);
        }
        // names keeps a pointer to layouts, so both live in the fixture and a later change to
        // layouts would show through it.
        names.layouts = &layouts;
        names.userMacroNames = {"Alpha", "Beta", "Gamma"};
        names.userMacroCount = 3;
    }

    std::vector<std::string> captionTexts() const {
        std::vector<std::string> texts;
        for (const CaptionOp& caption : plan.captions) {
            texts.push_back(caption.text);
        }
        return texts;
    }

    SkinLayouts layouts;
    MenuCaptions names;
    // Reused for several calls within one test, which also shows that planMenu replaces the
    // previous plan and does not add to it.
    PagePlan plan;
};

TEST_F(MenuPlanTest, TheHoveredRowComesFromOverOrDownAndItsCaptionIsRed) {
    // The last number before plan is 0 for the menu itself, or the menu row whose submenu is
    // planned. Row 3 starts at 2 * 28 = 56, and the flag chooses Down over Over when set.
    planMenu(kMenu, 3, false, names, 0, plan);
    ASSERT_EQ(plan.ops.size(), 1u);
    EXPECT_EQ(std::get<CopyOp>(plan.ops[0]), (CopyOp{ImageSource::Over, {0, 56, 184, 28}}));
    ASSERT_EQ(plan.captions.size(), 10u);
    for (int row = 1; row <= 10; ++row) {
        const CaptionOp& caption = plan.captions[row - 1];
        EXPECT_EQ(caption.text, "f" + std::to_string(row));
        EXPECT_EQ(caption.area, (PaintRect{0, (row - 1) * 28, 184, 28}));
        EXPECT_EQ(caption.colour, row == 3 ? kHoverCaptionColour : kCaptionColour) << row;
    }

    planMenu(kMenu, 3, true, names, 0, plan);
    EXPECT_EQ(std::get<CopyOp>(plan.ops.at(0)).source, ImageSource::Down);

    // With no row hovered the pressed flag has no effect: nothing is copied, and the captions are
    // still all there.
    planMenu(kMenu, kNoRow, true, names, 0, plan);
    EXPECT_TRUE(plan.ops.empty());
    EXPECT_EQ(plan.captions.size(), 10u);
}

TEST_F(MenuPlanTest, SubmenusShowTheirGroupsNamesAndTheUserMacrosNames) {
    planMenu(subMenuGeometry(kMaskWidth, kSubMenuMaskHeight, 3), 2, false, names, 9, plan);
    EXPECT_EQ(captionTexts(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(plan.captions[1].colour, kHoverCaptionColour);

    // Submenu 8 takes its captions from the function names of its codes, 21 to 30, whereas submenu
    // 9 takes them from the user macros.
    planMenu(subMenuGeometry(kMaskWidth, kSubMenuMaskHeight, 10), kNoRow, false, names, 8, plan);
    std::vector<std::string> media;
    for (int code = 21; code <= 30; ++code) {
        media.push_back("f" + std::to_string(code));
    }
    EXPECT_EQ(captionTexts(), media);
}

TEST(WarningPlan, TheButtonsAreTheFirstTwoAreasOfTheDeliveredLayout) {
    SkinLayouts layouts;
    test::RecordingNotifier notifier;
    loadWarningLayout(test::deliveredSkins(), UiLanguage::english(), layouts, notifier);
    ASSERT_TRUE(notifier.messages.empty());
    // The points are worked out from the loaded areas, so the test holds when the delivered layout
    // moves its buttons.
    const auto centre = [&](int area) {
        const LayoutArea& a = layouts.warningLayout[area];
        return Point{a.x + a.width / 2, a.y + a.height / 2};
    };
    EXPECT_EQ(warningButtonAt(layouts, centre(0)), WarningButton::Confirm);
    EXPECT_EQ(warningButtonAt(layouts, centre(1)), WarningButton::Cancel);
    // The third area has a caption but is no button, so a point inside it counts as none.
    EXPECT_EQ(warningButtonAt(layouts, centre(2)), WarningButton::None);
    EXPECT_EQ(warningButtonAt(layouts, {-1, -1}), WarningButton::None);

    PagePlan plan;
    planWarning(layouts, WarningButton::Cancel, plan);
    const LayoutArea& cancel = layouts.warningLayout[1];
    ASSERT_EQ(plan.ops.size(), 1u);
    EXPECT_EQ(std::get<CopyOp>(plan.ops[0]),
              (CopyOp{ImageSource::Over, {cancel.x, cancel.y, cancel.width, cancel.height}}));
    ASSERT_EQ(plan.captions.size(), 3u);
    // Unlike in the menu, the captions have the hover colour whether or not their area is the
    // hovered one.
    for (int area = 0; area < 3; ++area) {
        EXPECT_EQ(plan.captions[area].text, layouts.warningLayout[area].caption);
        EXPECT_EQ(plan.captions[area].colour, kHoverCaptionColour);
    }
    planWarning(layouts, WarningButton::None, plan);
    EXPECT_TRUE(plan.ops.empty());
}

}  // namespace
}  // namespace mdx::skin
