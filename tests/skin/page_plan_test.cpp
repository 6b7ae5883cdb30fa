/*
 * Checks planPage, which turns layouts and a PageState into a list of paint operations and a list
 * of captions, so nothing has to be drawn. The layouts are synthetic: distinct rectangles let a
 * test find an area's operations by rectangle alone, and numbered captions show which area a text
 * came from. A test changes fields of the fixture's state and asks a helper for a source, fill or
 * caption. The helpers build the plan anew on each call, so the answer reflects the state at that
 * moment.
 */
#include "skin/page_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>

namespace mdx::skin {
namespace {

// Every area of every table has its own rectangle and a caption naming it.
SkinLayouts numberedLayouts() {
    SkinLayouts layouts;
    // Puts twenty areas in a row, in cells of 40 by 40 with rectangles of 30 by 20, so neighbours
    // do not touch: index 27 lands at x = 280, y = top + 40. The tops are 1000 apart, which keeps
    // tables of up to 500 areas separate.
    const auto number = [](auto& table, int top, const char* prefix) {
        for (std::size_t n = 0; n < table.size(); ++n) {
            const int i = static_cast<int>(n);
            table[n] = {(i % 20) * 40, top + (i / 20) * 40, 30, 20, prefix + std::to_string(n)};
        }
    };
    number(layouts.mainLayout, 0, "m");
    number(layouts.colourLayout, 1000, "c");
    number(layouts.advancedLayout, 2000, "a");
    number(layouts.warningLayout, 3000, "w");
    // Code 0 is left without a name. A text such as f1 shows that a caption came from this table
    // and not from a layout.
    for (int code = 1; code < kFunctionNameCount; ++code) {
        layouts.functionNames[code] = "f" + std::to_string(code);
    }
    return layouts;
}

PaintRect rectOfArea(const LayoutArea& area) {
    return {area.x, area.y, area.width, area.height};
}

class PagePlanTest : public ::testing::Test {
  protected:
    // A plain starting point with profile 1, English and the four stages on. The other fields keep
    // their defaults until a test sets them.
    PagePlanTest() {
        state.currentConfig = 1;
        state.uiLanguage = UiLanguage::english();
        state.profile.dpiEnabled = {1, 1, 1, 1};
    }

    // Rebuilds into the same object on each call, so a reference obtained earlier shows the newest
    // plan. The exact counts in the tests also need planPage to drop what the previous call left
    // there.
    const PagePlan& plan() {
        planPage(layouts, state, result);
        return result;
    }

    // The image the area ends up copied from (the last copy of exactly its rectangle).
    std::optional<ImageSource> finalSource(const LayoutArea& area) {
        // Stays nullopt when no copy has the whole rectangle of the area. A copy of a part, as the
        // fire-time bar makes, does not match.
        std::optional<ImageSource> source;
        for (const PaintOp& op : plan().ops) {
            if (const auto* copy = std::get_if<CopyOp>(&op);
                copy && copy->rect == rectOfArea(area)) {
                source = copy->source;
            }
        }
        return source;
    }
    std::optional<ImageSource> mainSource(int n) { return finalSource(layouts.mainLayout[n]); }
    std::optional<ImageSource> advancedSource(int n) {
        return finalSource(layouts.advancedLayout[n]);
    }
    std::optional<ImageSource> colourSource(int n) { return finalSource(layouts.colourLayout[n]); }

    std::vector<FillOp> fills() {
        std::vector<FillOp> found;
        for (const PaintOp& op : plan().ops) {
            if (const auto* fill = std::get_if<FillOp>(&op)) {
                found.push_back(*fill);
            }
        }
        return found;
    }

    // Takes the first caption on exactly this rectangle; nullopt is a valid answer that some tests
    // expect.
    std::optional<CaptionOp> findCaption(const LayoutArea& area) {
        for (const CaptionOp& caption : plan().captions) {
            if (caption.area == rectOfArea(area)) {
                return caption;
            }
        }
        return std::nullopt;
    }
    // For captions that have to exist: a missing one is recorded as a failure, and an empty
    // caption is returned so that the test goes on.
    CaptionOp captionAt(const LayoutArea& area) {
        const auto caption = findCaption(area);
        if (!caption) {
            ADD_FAILURE() << "no caption on " << area.caption;
            return {};
        }
        return *caption;
    }

    SkinLayouts layouts = numberedLayouts();
    PageState state;
    PagePlan result;
};

constexpr auto kOver = ImageSource::Over;
constexpr auto kDown = ImageSource::Down;

TEST_F(PagePlanTest, HoveredFunctionLightsItsButtonPictureAndTurnsRed) {
    state.profile.buttonFunction = {1, 2, 3, 5, 4, 16, 15, 13};
    state.hoverArea = 27;
    // A button's picture has its caption's number plus 90: caption 27 goes with area 117, and 116
    // belongs to caption 26. A press turns the caption's area to Down but leaves the picture on
    // Over.
    EXPECT_EQ(mainSource(27), kOver);
    EXPECT_EQ(mainSource(117), kOver);
    EXPECT_EQ(mainSource(116), std::nullopt);
    EXPECT_EQ(captionAt(layouts.mainLayout[27]).colour, kHoverCaptionColour);
    EXPECT_EQ(captionAt(layouts.mainLayout[26]).colour, kCaptionColour);
    EXPECT_EQ(captionAt(layouts.mainLayout[27]).align, CaptionAlign::LeftMiddle);

    state.pressActive = true;
    EXPECT_EQ(mainSource(27), kDown);
    EXPECT_EQ(mainSource(117), kOver);
}

TEST_F(PagePlanTest, CommonAreasFollowTheirRulesOnEveryPage) {
    for (const Page page : {Page::Main, Page::Advanced, Page::Colour}) {
        state.currentPage = page;
        // Profile buttons are numbered 3 plus the profile, so area 5 is profile 2. For the current
        // profile Down wins over the hover, the reverse of the tab rule below.
        state.currentConfig = 2;
        state.hoverArea = 5;  // the current profile's button
        EXPECT_EQ(mainSource(5), kDown);
        state.hoverArea = 6;  // another profile's button
        EXPECT_EQ(mainSource(6), kOver);
        EXPECT_EQ(mainSource(4), std::nullopt);
        // The tabs start at area 9 and follow the numeric values of Page.
        const int tab = 9 + static_cast<int>(page);
        EXPECT_EQ(mainSource(tab), kDown);
        state.hoverArea = tab;  // hover comes before the tab rule
        EXPECT_EQ(mainSource(tab), kOver);
        state.pressActive = true;
        EXPECT_EQ(mainSource(tab), kDown);
        state.pressActive = false;
    }
}

TEST_F(PagePlanTest, LanguageButtons) {
    const struct {
        int language;
        bool chinese;
        bool english;
    } cases[] = {{0, true, false}, {1, false, true}, {2, false, false}, {-1, false, false}};
    for (const auto& c : cases) {
        // Setting 0 lights area 17 and setting 1 lights area 18; the values 2 and -1 light
        // neither.
        state.uiLanguage = UiLanguage::fromSetting(c.language);
        EXPECT_EQ(mainSource(17).has_value(), c.chinese) << c.language;
        EXPECT_EQ(mainSource(18).has_value(), c.english) << c.language;
    }
}

TEST_F(PagePlanTest, DpiBarsFillOneSegmentPerStepInTheStageColour) {
    // Step n fills n + 1 segments, so step 0 still shows one. The value 200 is cut to the last
    // step, 11, and gives 12 segments. Stage 1 is off but keeps its bar.
    state.profile.dpiSet = {0, 11, 5, 200};
    state.profile.dpiEnabled = {1, 0, 1, 1};
    state.profile.dpiLevel = 1;
    const auto found = fills();
    ASSERT_EQ(found.size(), 1u + 12u + 6u + 12u);
    const std::array<int, 4> segments{1, 12, 6, 12};
    for (int s = 0; s < 4; ++s) {
        const int count = static_cast<int>(std::count_if(
            found.begin(), found.end(), [&](auto& f) { return f.colour == stageColours[s]; }));
        EXPECT_EQ(count, segments[s]) << s;
    }
    // Area 89 is the last segment of stage 1 and lies at x = 360, y = 160. The fill is inset by
    // one pixel at the left, top and right but reaches the bottom edge: {361, 161, 28, 19}.
    const LayoutArea& cell = layouts.mainLayout[66 + 12 + 11];
    EXPECT_NE(std::find(found.begin(), found.end(),
                        FillOp{{cell.x + 1, cell.y + 1, cell.width - 2, cell.height - 1},
                               stageColours[1]}),
              found.end());
    EXPECT_EQ(mainSource(46), kDown);
    EXPECT_EQ(mainSource(47), std::nullopt);  // disabled: bar kept, box not selected
    // The selector follows dpiLevel alone, so stage 1 is shown as current although it is off.
    EXPECT_EQ(mainSource(55), kDown);
    EXPECT_EQ(mainSource(54), std::nullopt);
}

TEST_F(PagePlanTest, ValuesOutOfRangeAreClampedForDrawing) {
    // Level 9 is drawn as stage 3, which is area 54 + 3 = 57. The wheel status -3 is drawn on area
    // 42, not as if it were 0.
    state.profile.dpiLevel = 9;
    state.profile.wheelStatus = -3;
    state.hoverArea = 200;
    EXPECT_EQ(mainSource(57), kDown);
    EXPECT_EQ(mainSource(42), kDown);

    state.currentPage = Page::Advanced;
    state.hoverAdvancedArea = 99;
    // Both speeds stop at 9, so the lit areas are 8 + 9 = 17 and 18 + 9 = 27.
    state.profile.pointerSpeed = 250;
    state.profile.wheelSpeed = 10;
    EXPECT_EQ(advancedSource(17), kDown);
    EXPECT_EQ(advancedSource(27), kDown);

    state.currentPage = Page::Colour;
    state.hoverColourArea = -4;
    state.profile.ledStatus = 200;
    // The level is still 9, so the caption shows that the clamped stage 3 also picks the DPI code:
    // 14 reads as 4000.
    state.stageDpiCode = {1, 2, 3, 14};
    EXPECT_EQ(colourSource(3), kDown);
    EXPECT_EQ(captionAt(layouts.colourLayout[9]).text, "4000");

    // A page number outside the enum is drawn as the main page, whose tab is area 9.
    state.currentPage = static_cast<Page>(7);
    EXPECT_EQ(mainSource(9), kDown);
}

TEST_F(PagePlanTest, FireTimeBarIsProportional) {
    state.currentPage = Page::Advanced;
    const LayoutArea& bar = layouts.advancedLayout[30];
    // The width is fireTime * 30 / 300 in whole numbers, with the time first held to 0 to 300: 299
    // gives 29 and 25 gives 2. At 0 the plan still contains the copy, with width 0.
    const struct {
        int fireTime;
        int width;
    } cases[] = {{0, 0}, {150, 15}, {300, 30}, {299, 29}, {1000, 30}, {-20, 0}, {25, 2}};
    for (const auto& c : cases) {
        state.profile.fireTime = c.fireTime;
        const auto& ops = plan().ops;
        const bool found = std::any_of(ops.begin(), ops.end(), [&](const PaintOp& op) {
            const auto* copy = std::get_if<CopyOp>(&op);
            return copy && copy->source == kDown &&
                   copy->rect == PaintRect{bar.x, bar.y, c.width, bar.height};
        });
        EXPECT_TRUE(found) << c.fireTime;
    }
    // The short fill matters for the checks below too: at 300 it would have the bar's whole
    // rectangle, and finalSource would take it for a pressed bar.
    state.profile.fireTime = 25;
    EXPECT_EQ(captionAt(layouts.advancedLayout[33]).text, "25ms");

    // Holding the button on the bar does not show the whole bar pressed.
    state.hoverAdvancedArea = 30;
    state.pressActive = true;
    EXPECT_EQ(advancedSource(30), std::nullopt);
    state.pressActive = false;
    EXPECT_EQ(advancedSource(30), kOver);
}

TEST_F(PagePlanTest, ColourPreview) {
    state.currentPage = Page::Colour;
    // A dark preview is gray whatever the stage. Otherwise stages 0, 2 and 3 copy an image of
    // their own, while stage 1 and the numbers 4 and -1 copy none.
    const struct {
        bool dark;
        int stage;
        std::optional<ImageSource> source;
    } cases[] = {
        {false, 0, ImageSource::PreviewBlue},
        {false, 1, std::nullopt},
        {false, 2, kOver},
        {false, 3, kDown},
        {false, 4, std::nullopt},
        {false, -1, std::nullopt},
        {true, 1, ImageSource::PreviewGray},
        {true, 3, ImageSource::PreviewGray},
    };
    for (const auto& c : cases) {
        state.previewDark = c.dark;
        state.previewStage = c.stage;
        EXPECT_EQ(colourSource(11), c.source) << c.dark << " " << c.stage;
    }
}

TEST_F(PagePlanTest, ColourPageShowsTheDpiOfTheCurrentStage) {
    state.currentPage = Page::Colour;
    state.profile.dpiLevel = 2;
    const struct {
        std::uint8_t code;
        const char* text;
    } cases[] = {{9, "2000"}, {1, "200"}, {15, "4800"}, {8, "200"}, {0, "200"}, {13, "3200"}};
    for (const auto& c : cases) {
        // The code sits at the current stage, index 2, with 0 elsewhere. Codes 0 and 8 read as
        // 200, so taking the wrong stage would show up in the cases for 9, 13 and 15.
        state.stageDpiCode = {0, 0, c.code, 0};
        EXPECT_EQ(captionAt(layouts.colourLayout[9]).text, c.text);
    }
    EXPECT_EQ(captionAt(layouts.colourLayout[8]).text, "c8");
    // Unlike a function caption, a hovered colour caption keeps its normal colour; the hover shows
    // in the image alone.
    state.hoverColourArea = 2;
    EXPECT_EQ(captionAt(layouts.colourLayout[2]).colour, kCaptionColour);
    EXPECT_EQ(colourSource(2), kOver);
}

TEST_F(PagePlanTest, MacroPanelState) {
    state.currentPage = Page::Advanced;
    state.macro.recording = true;
    state.macro.keyDownCount = 2;
    state.macro.keyUpCount = 1;
    state.macro.currentRepeatEnabled = 1;
    state.profile.macroMode = 1;
    // These three texts come from the macro state; the layout itself would have given a4, a43 and
    // a44.
    EXPECT_EQ(captionAt(layouts.advancedLayout[4]).text, "Stop");
    EXPECT_EQ(captionAt(layouts.advancedLayout[43]).text, "[↓]2");
    EXPECT_EQ(captionAt(layouts.advancedLayout[44]).text, "[↑]1");
    EXPECT_EQ(advancedSource(4), kDown);
    EXPECT_EQ(advancedSource(6), kDown);
    EXPECT_EQ(advancedSource(7), kDown);

    state.uiLanguage = UiLanguage::chinese();
    state.macro.recording = false;
    // The value 1 lights area 6 and 2 does not, so repeat is not a plain test for nonzero.
    state.macro.currentRepeatEnabled = 2;
    state.profile.macroMode = 0;
    EXPECT_EQ(captionAt(layouts.advancedLayout[4]).text, "录制");
    EXPECT_EQ(advancedSource(4), std::nullopt);
    EXPECT_EQ(advancedSource(6), std::nullopt);
    EXPECT_EQ(advancedSource(7), std::nullopt);

    state.hoverAdvancedArea = 5;
    EXPECT_EQ(captionAt(layouts.advancedLayout[5]).colour, kHoverCaptionColour);
    EXPECT_EQ(captionAt(layouts.advancedLayout[3]).colour, kCaptionColour);
}

TEST_F(PagePlanTest, ButtonCaptionsNameTheFunctionOrTheUserMacro) {
    state.userMacroNames[2] = "Combo";
    // Code 43 stands for user macro 2 (43 - 41) and shows its name. Code 52 has no caption
    // although the name table holds f52, because its user macro is unnamed. Codes 0, 60 and -1
    // give no caption either, while 54 is read from the table again.
    state.profile.buttonFunction = {0, 43, 1, 54, 60, -1, 40, 52};
    const struct {
        int area;
        std::optional<std::string> text;
    } cases[] = {{25, std::nullopt}, {26, "Combo"},      {27, "f1"},  {28, "f54"},
                 {29, std::nullopt}, {30, std::nullopt}, {31, "f40"}, {32, std::nullopt}};
    for (const auto& c : cases) {
        const auto caption = findCaption(layouts.mainLayout[c.area]);
        EXPECT_EQ(caption ? std::optional(caption->text) : std::nullopt, c.text) << c.area;
    }
}

TEST_F(PagePlanTest, EachPageDrawsItsOwnCaptions) {
    // Collects distinct texts, so two captions with the same text would count once and lower the
    // sizes checked below.
    const auto texts = [&] {
        std::set<std::string> found;
        for (const CaptionOp& caption : plan().captions) {
            found.insert(caption.text);
        }
        return found;
    };
    // Function 0 has no name, so captions 25 to 32 are missing and 54 - 8 = 46 remain.
    state.profile.buttonFunction = {0, 0, 0, 0, 0, 0, 0, 0};
    auto found = texts();
    EXPECT_EQ(found.size(), 54u - 8u);
    EXPECT_TRUE(found.count("m53"));
    EXPECT_FALSE(found.count("m54"));
    EXPECT_FALSE(found.count("m25"));

    state.currentPage = Page::Colour;
    found = texts();
    // The 20 common captions m0 to m19 plus 13 from the colour areas 0 to 12. The DPI text
    // replaces c9 and still counts as one.
    EXPECT_EQ(found.size(), 33u);
    EXPECT_TRUE(found.count("m19") && found.count("c12"));
    EXPECT_FALSE(found.count("m20"));

    state.currentPage = Page::Advanced;
    found = texts();
    // The same 20 plus 52 for the advanced areas 0 to 51, where replaced texts such as the fire
    // time count one each.
    EXPECT_EQ(found.size(), 72u);
    EXPECT_TRUE(found.count("a51") && found.count("m0"));
}

}  // namespace
}  // namespace mdx::skin
