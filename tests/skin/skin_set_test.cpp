// The layout files delivered with the program: every area with a role is there, reachable by
// the pointer and the same in both languages.

#include <gtest/gtest.h>

#include <vector>

#include "profile/function_table.h"
#include "skin/hit_test.h"
#include "skin/layout_loaders.h"
#include "skin_test_support.h"
#include "support/number_lists.h"

namespace mdx::skin {
namespace {

using test::RecordingNotifier;

constexpr int kSkinWidth = 800;
constexpr int kSkinHeight = 600;

using mdx::test::join;
using mdx::test::range;

const std::vector<int> kMainRoles = join({range(0, 18),
                                          range(25, 32),
                                          {41, 42},
                                          range(46, 49),
                                          range(54, 57),
                                          range(66, 113),
                                          range(115, 122)});
const std::vector<int> kColourRoles = {0, 1, 2, 3, 9, 11};
const std::vector<int> kAdvancedRoles = join({range(0, 27), range(30, 33), {43, 44}});
const std::vector<int> kWarningRoles = {0, 1, 2};

// The halves are integer divisions: an area at x 10 with width 5 gives 12. With a positive width
// and height the point lies inside the area, even at width 1, where it is x itself.
Point centre(const LayoutArea& area) {
    return {area.x + area.width / 2, area.y + area.height / 2};
}

// The right and bottom edges are exclusive, so a sum equal to the skin's size still fits: x 700
// with width 100 passes, width 101 does not.
bool insideSkin(const LayoutArea& area) {
    return area.x >= 0 && area.y >= 0 && area.x + area.width <= kSkinWidth &&
           area.y + area.height <= kSkinHeight;
}

// Edges that only touch do not count: a rect with right 200 and an area at x 200 are apart. The
// size checks are needed because a zero-width area at x 150 would otherwise pass the horizontal
// comparisons against a rect from 100 to 200.
bool overlaps(const LayoutRect& rect, const LayoutArea& area) {
    return area.width > 0 && area.height > 0 && rect.left < area.x + area.width &&
           area.x < rect.right && rect.top < area.y + area.height && area.y < rect.bottom;
}

class DeliveredLayouts : public ::testing::TestWithParam<UiLanguage> {
  protected:
    // Runs before each parameterised test, so every body starts with layouts freshly loaded in its
    // own language and a notifier holding only what that load reported.
    void SetUp() override { loadAllLayouts(test::deliveredSkins(), GetParam(), layouts, notifier); }
    SkinLayouts layouts;
    RecordingNotifier notifier;
};

TEST_P(DeliveredLayouts, LoadWithoutComplaint) {
    EXPECT_TRUE(notifier.messages.empty());
    EXPECT_EQ(notifier.exitRequests, 0);
}

TEST_P(DeliveredLayouts, EveryRoleAreaIsOnTheSkinAndReachable) {
    for (const int n : kMainRoles) {
        const LayoutArea& area = layouts.mainLayout[n];
        // ASSERT ends the whole test here, leaving the later tables unchecked, because the centre
        // of an empty area says nothing about whether it can be reached.
        ASSERT_GT(area.width, 0) << "main " << n;
        ASSERT_GT(area.height, 0) << "main " << n;
        EXPECT_TRUE(insideSkin(area)) << "main " << n;
        // Getting n back means no other area within the limit takes the click at this centre.
        // Roles above 114 are checked for size and position alone.
        if (n <= 114) {
            EXPECT_EQ(hitTest(centre(area), layouts.mainLayout, 114), n) << "main " << n;
        }
        if (n <= 19) {
            EXPECT_EQ(hitTest(centre(area), layouts.mainLayout, 19), n) << "main " << n;
        }
    }
    for (const int n : kColourRoles) {
        const LayoutArea& area = layouts.colourLayout[n];
        ASSERT_GT(area.width * area.height, 0) << "colour " << n;
        EXPECT_TRUE(insideSkin(area)) << "colour " << n;
        // The centre must also be free of the main areas searched with limit 19; otherwise two
        // tables would claim the same point.
        EXPECT_EQ(hitTest(centre(area), layouts.mainLayout, 19), kNoArea) << "colour " << n;
        if (n <= 4) {
            EXPECT_EQ(hitTest(centre(area), layouts.colourLayout, 4), n) << "colour " << n;
        }
    }
    for (const int n : kAdvancedRoles) {
        const LayoutArea& area = layouts.advancedLayout[n];
        ASSERT_GT(area.width * area.height, 0) << "advanced " << n;
        EXPECT_TRUE(insideSkin(area)) << "advanced " << n;
        EXPECT_EQ(hitTest(centre(area), layouts.mainLayout, 19), kNoArea) << "advanced " << n;
        // Roles 43 and 44 are past the limit of 37, so the search is not expected to return them.
        if (n <= 37) {
            EXPECT_EQ(hitTest(centre(area), layouts.advancedLayout, 37), n) << "advanced " << n;
        }
    }
    for (const int n : kWarningRoles) {
        EXPECT_GT(layouts.warningLayout[n].width * layouts.warningLayout[n].height, 0);
    }
}

TEST_P(DeliveredLayouts, MacroControlsCoverNoAreaOfTheAdvancedPage) {
    for (const LayoutRect& rect : {layouts.repeatFieldRect, layouts.nameFieldRect,
                                   layouts.macroListRect, layouts.eventListRect}) {
        EXPECT_GT(rect.right, rect.left);
        EXPECT_GT(rect.bottom, rect.top);
        // Walks the whole table, not just the listed roles; entries without a size pass because
        // overlaps() returns false for them.
        for (const LayoutArea& area : layouts.advancedLayout) {
            EXPECT_FALSE(overlaps(rect, area)) << area.caption;
        }
        for (int n = 0; n < 20; ++n) {
            EXPECT_FALSE(overlaps(rect, layouts.mainLayout[n])) << n;
        }
    }
}

TEST_P(DeliveredLayouts, EveryFunctionHasAName) {
    // Code 0 is the one entry that must be empty, so the loop starts at 1.
    EXPECT_EQ(layouts.functionNames[0], "");
    for (int code = 1; code < kFunctionNameCount; ++code) {
        EXPECT_FALSE(layouts.functionNames[code].empty()) << code;
    }
}

// The command line names the functions from the function table, the window from the skin: a
// renamed function in one of them would make `set` refuse the name the menu shows.
TEST_P(DeliveredLayouts, FunctionNamesAreTheFunctionTables) {
    const bool english = GetParam().isEnglish();
    for (const FunctionInfo& function : kFunctionTable) {
        // Looked up by the entry's code, so the order of kFunctionTable does not matter.
        EXPECT_EQ(layouts.functionNames[function.code],
                  english ? function.english : function.chinese)
            << function.code;
    }
}

TEST_P(DeliveredLayouts, CaptionsOfTheButtonsAreSet) {
    for (const int n : {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 16, 17, 18}) {
        EXPECT_FALSE(layouts.mainLayout[n].caption.empty()) << n;
    }
    for (const int n : {0, 1, 2, 3}) {
        EXPECT_FALSE(layouts.colourLayout[n].caption.empty()) << n;
    }
    for (const LayoutArea& area : layouts.warningLayout) {
        EXPECT_FALSE(area.caption.empty());
    }
}

// Each TEST_P above runs once per value, so once in each language.
INSTANTIATE_TEST_SUITE_P(Languages, DeliveredLayouts,
                         ::testing::Values(UiLanguage::chinese(), UiLanguage::english()));

// A plain TEST has no parameter and does not use the fixture class, so it loads both languages
// itself. The parameterised tests are registered under the prefix Languages/, which keeps the
// shared suite name from clashing.
TEST(DeliveredLayouts, BothLanguagesShareTheGeometryButNotTheTexts) {
    SkinLayouts chinese;
    SkinLayouts english;
    RecordingNotifier notifier;
    loadAllLayouts(test::deliveredSkins(), UiLanguage::chinese(), chinese, notifier);
    loadAllLayouts(test::deliveredSkins(), UiLanguage::english(), english, notifier);
    for (int n = 0; n < kMainAreaCount; ++n) {
        EXPECT_EQ(rectOf(chinese.mainLayout[n]), rectOf(english.mainLayout[n])) << n;
    }
    EXPECT_EQ(chinese.eventListRect, english.eventListRect);
    EXPECT_NE(chinese.mainLayout[0].caption, english.mainLayout[0].caption);
    EXPECT_NE(chinese.functionNames[1], english.functionNames[1]);
}

TEST(DeliveredLayouts, LanguageSwitchReplacesEveryTable) {
    SkinLayouts layouts;
    RecordingNotifier notifier;
    loadAllLayouts(test::deliveredSkins(), UiLanguage::english(), layouts, notifier);
    // Copied, because the next load writes into the same object.
    const std::string englishSave = layouts.mainLayout[0].caption;
    const std::string englishOk = layouts.warningLayout[0].caption;
    loadAllLayouts(test::deliveredSkins(), UiLanguage::chinese(), layouts, notifier);
    EXPECT_NE(layouts.mainLayout[0].caption, englishSave);
    EXPECT_NE(layouts.warningLayout[0].caption, englishOk);
    // Loading the first language again shows that nothing of the Chinese load stays behind in this
    // caption.
    loadAllLayouts(test::deliveredSkins(), UiLanguage::english(), layouts, notifier);
    EXPECT_EQ(layouts.mainLayout[0].caption, englishSave);
}

}  // namespace
}  // namespace mdx::skin
