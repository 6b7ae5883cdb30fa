/*
 * Drives MainPageController with synthetic mouse points and checks two results: the edits a press
 * makes in the MouseProfile passed to it, and the PageEffects it returns for the window to carry
 * out. Tests name an area by table and number; pointOf turns that into a pixel, mouseMove makes it
 * the hovered area, and press and release then return their effects. The controller reads the
 * fixture's own layouts, and its page, hover, press and menu state lasts between calls, so a case
 * that needs the starting state calls restart first.
 */
#include "skin/main_page_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <optional>

#include "skin/layout_loaders.h"
#include "skin/page_areas.h"
#include "skin_test_support.h"

namespace mdx::skin {
namespace {

// Area numbers start at 0 in each layout, so a number alone is ambiguous: 0 is the save button in
// Main, the macro import in Advanced and LED mode 0 in Colour.
enum class Table { Main, Colour, Advanced };

// The controller on the English layouts delivered with the program, with a profile to edit.
class MainPageControllerTest : public ::testing::Test {
  protected:
    // The notifier collects what the loaders complain about; an empty list means the delivered
    // layouts were read without a message. In the profile, button 0 is the single holder of
    // function 1, the four stages are on and the fire time is 50. The cases below count on these
    // start values.
    MainPageControllerTest() {
        test::RecordingNotifier notifier;
        loadAllLayouts(test::deliveredSkins(), UiLanguage::english(), layouts, notifier);
        EXPECT_TRUE(notifier.messages.empty());
        profile.buttonFunction = {1, 2, 3, 5, 4, 16, 15, 13};
        profile.dpiSet = {4, 6, 8, 10};
        profile.dpiEnabled = {1, 1, 1, 1};
        profile.fireTime = 50;
    }

    // Gives a view into the fixture's layouts, not a copy, so a rectangle that a test has edited
    // is seen here too.
    std::span<const LayoutArea> table(Table which) const {
        switch (which) {
            case Table::Colour:
                return layouts.colourLayout;
            case Table::Advanced:
                return layouts.advancedLayout;
            default:
                return layouts.mainLayout;
        }
    }

    // Last area number the hit-test considers in a page's own layout. The answer matters for
    // Colour and Advanced; pointOf judges a main area by the main hit-test alone.
    static int lastOf(Table which) {
        return which == Table::Colour ? kLastColourArea : kLastAdvancedArea;
    }

    // A point of the area that the page's hit-tests give to it alone: the main areas tested on
    // the page shown miss it unless it is one of them.
    Point pointOf(Table which, int area) const {
        // The search starts at the centre and covers the lower right quarter, since another area
        // may claim the centre itself. A rectangle without width or height has no such pixel and
        // ends in the failure below.
        const LayoutArea& rect = table(which)[area];
        // How many main areas count depends on the page shown, so the same area can get another
        // point after a tab switch. Take the point after goTo, not before.
        const int lastMain =
            controller->currentPage() == Page::Main ? kLastMainAreaOnMainPage : kLastCommonArea;
        for (int y = rect.y + rect.height / 2; y < rect.y + rect.height; ++y) {
            for (int x = rect.x + rect.width / 2; x < rect.x + rect.width; ++x) {
                const Point point{x, y};
                const int main = hitTest(point, layouts.mainLayout, lastMain);
                const int own = hitTest(point, table(which), lastOf(which));
                // A main area has to be the main hit itself. An area of another table needs two
                // things: no main area covers the point, and its own table reports this very
                // number.
                if (which == Table::Main ? main == area : main == kNoArea && own == area) {
                    return point;
                }
            }
        }
        // The failure is recorded and the corner returned, so the test runs on and later checks
        // may fail as a consequence.
        ADD_FAILURE() << "no point of area " << area << " is its own";
        return {rect.x, rect.y};
    }

    // A point on no area of any layout.
    Point nowhere() const {
        // Walks a grid of 3 pixels, row by row, over 800 by 700. The tables are tested up to their
        // full counts whatever page is shown, so the point stays valid after a tab switch, and the
        // search finds the same point again as long as the layouts are unchanged.
        for (int y = 0; y < 700; y += 3) {
            for (int x = 0; x < 800; x += 3) {
                const Point point{x, y};
                if (hitTest(point, layouts.mainLayout, kMainAreaCount) == kNoArea &&
                    hitTest(point, layouts.colourLayout, kColourAreaCount) == kNoArea &&
                    hitTest(point, layouts.advancedLayout, kAdvancedAreaCount) == kNoArea) {
                    return point;
                }
            }
        }
        ADD_FAILURE() << "every point is on an area";
        return {};
    }

    // A press works on the area hovered last, so the move has to come first. The effects of the
    // move are dropped: the returned list holds those of the press alone.
    PageEffects pressAt(Point point) {
        controller->mouseMove(point);
        return controller->press(point, profile);
    }
    PageEffects press(Table which, int area) { return pressAt(pointOf(which, area)); }
    // The point is fixed before the press, because pressing a tab changes the page and with it the
    // main areas that pointOf tests. In the joined list the press effects come first and the
    // release effects after them.
    PageEffects click(Table which, int area) {
        const Point point = pointOf(which, area);
        PageEffects effects = pressAt(point);
        PageEffects released = controller->release(point);
        effects.insert(effects.end(), released.begin(), released.end());
        return effects;
    }
    // Expects to start on the main page: for Page::Main it clicks nothing and merely checks.
    // ASSERT_EQ leaves this helper, not the test that called it. The click hands the profile to
    // press, so tests take or restore their snapshot afterwards.
    void goTo(Page page) {
        if (page == Page::Advanced) {
            click(Table::Main, kAdvancedTabArea);
        } else if (page == Page::Colour) {
            click(Table::Main, kColourTabArea);
        }
        ASSERT_EQ(controller->currentPage(), page);
    }

    // A controller as the window starts it.
    void restart() { controller = std::make_unique<MainPageController>(layouts); }

    SkinLayouts layouts;
    // Built while layouts is still empty: the constructor body fills it later, and a test even
    // edits it afterwards, so the controller has to read this object rather than a snapshot. Keep
    // it declared after layouts, which its initialiser uses.
    std::unique_ptr<MainPageController> controller = std::make_unique<MainPageController>(layouts);
    MouseProfile profile;
};

// Copies the first effect of the kind, or gives nullopt. Reading a field through the result needs
// the effect to be there, which is why several tests assert has() first.
std::optional<PageEffect> find(const PageEffects& effects, EffectKind kind) {
    const auto found = std::ranges::find(effects, kind, &PageEffect::kind);
    return found == effects.end() ? std::nullopt : std::optional(*found);
}

bool has(const PageEffects& effects, EffectKind kind) {
    return find(effects, kind).has_value();
}

// A case sets the profile up with before, presses once and compares the whole profile with a copy
// changed by expected, so an edit to an unrelated field fails too.
TEST_F(MainPageControllerTest, PressesEditTheProfileByTheAreaUnderThePointer) {
    struct Case {
        const char* what;
        Page page;
        Table table;
        int area;
        std::function<void(MouseProfile&)> before;
        std::function<void(MouseProfile&)> expected;
    };
    const auto none = [](MouseProfile&) {};
    // Many areas carry their value as a distance from the first of their group. Stage switches
    // count from 46 and stage selectors from 54, so 55 is stage 1. The grid has 12 steps per stage
    // from 66: area 78 is (78 - 66) / 12 = stage 1 at step 0, and 113 is stage 3 at step 11.
    // Pointer speeds count from 8 and wheel lines from 18, so 17 and 27 both mean 9.
    const Case cases[] = {
        {"the only stage stays on", Page::Main, Table::Main, 48,
         [](MouseProfile& p) {
             // Area 48 is stage 2, the one stage still on. Switching it off would leave the
             // profile without a stage, so the press changes nothing.
             p.dpiEnabled = {0, 0, 1, 0}, p.dpiLevel = 2;
         },
         none},
        {"current stage 3 off moves to stage 0", Page::Main, Table::Main, 49,
         [](MouseProfile& p) {
             // Stage 3 is both on and current. Once it is off, another stage has to become
             // current, and stage 0 is one that is on.
             p.dpiEnabled = {1, 1, 0, 1}, p.dpiLevel = 3;
         },
         [](MouseProfile& p) { p.dpiEnabled[3] = 0, p.dpiLevel = 0; }},
        {"another stage off", Page::Main, Table::Main, 47, none,
         [](MouseProfile& p) { p.dpiEnabled[1] = 0; }},
        {"a stage on", Page::Main, Table::Main, 46, [](MouseProfile& p) { p.dpiEnabled[0] = 0; },
         [](MouseProfile& p) { p.dpiEnabled[0] = 1; }},
        {"a disabled stage is not selected", Page::Main, Table::Main, 55,
         [](MouseProfile& p) { p.dpiEnabled[1] = 0; }, none},
        {"an enabled stage is selected", Page::Main, Table::Main, 57, none,
         [](MouseProfile& p) { p.dpiLevel = 3; }},
        {"grid 66", Page::Main, Table::Main, 66, none, [](MouseProfile& p) { p.dpiSet[0] = 0; }},
        {"grid 77", Page::Main, Table::Main, 77, none, [](MouseProfile& p) { p.dpiSet[0] = 11; }},
        {"grid 78", Page::Main, Table::Main, 78, none, [](MouseProfile& p) { p.dpiSet[1] = 0; }},
        {"grid 113", Page::Main, Table::Main, 113, none, [](MouseProfile& p) { p.dpiSet[3] = 11; }},
        {"wheel reversed", Page::Main, Table::Main, 42, none,
         [](MouseProfile& p) { p.wheelStatus = 1; }},
        {"wheel normal", Page::Main, Table::Main, 41, [](MouseProfile& p) { p.wheelStatus = 1; },
         [](MouseProfile& p) { p.wheelStatus = 0; }},
        {"a caption does nothing", Page::Main, Table::Main, 20, none, none},
        {"macro mode on", Page::Advanced, Table::Advanced, 7, none,
         [](MouseProfile& p) { p.macroMode = 1; }},
        {"macro mode off", Page::Advanced, Table::Advanced, 7,
         [](MouseProfile& p) { p.macroMode = 1; }, [](MouseProfile& p) { p.macroMode = 0; }},
        {"pointer speed 0", Page::Advanced, Table::Advanced, 8, none,
         [](MouseProfile& p) { p.pointerSpeed = 0; }},
        {"pointer speed 9", Page::Advanced, Table::Advanced, 17, none,
         [](MouseProfile& p) { p.pointerSpeed = 9; }},
        {"wheel lines 0", Page::Advanced, Table::Advanced, 18, none,
         [](MouseProfile& p) { p.wheelSpeed = 0; }},
        {"wheel lines 9", Page::Advanced, Table::Advanced, 27, none,
         [](MouseProfile& p) { p.wheelSpeed = 9; }},
        {"fire time up at 300 stays", Page::Advanced, Table::Advanced, 31,
         [](MouseProfile& p) { p.fireTime = 300; }, none},
        {"fire time up", Page::Advanced, Table::Advanced, 31, none,
         [](MouseProfile& p) { p.fireTime = 51; }},
        {"fire time down at 0 stays", Page::Advanced, Table::Advanced, 32,
         [](MouseProfile& p) { p.fireTime = 0; }, none},
        {"fire time down", Page::Advanced, Table::Advanced, 32, none,
         [](MouseProfile& p) { p.fireTime = 49; }},
        {"LED mode 3", Page::Colour, Table::Colour, 3, none,
         [](MouseProfile& p) { p.ledStatus = 3; }},
        {"LED mode 0", Page::Colour, Table::Colour, 0, [](MouseProfile& p) { p.ledStatus = 2; },
         [](MouseProfile& p) { p.ledStatus = 0; }},
        {"colour area 4 is no mode", Page::Colour, Table::Colour, 4, none, none},
    };
    // The case before has edited the profile, and goTo passes it to a press, so the start values
    // are put back after the page switch and before the case's own set-up.
    const MouseProfile start = profile;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        goTo(c.page);
        profile = start;
        c.before(profile);
        MouseProfile expected = profile;
        c.expected(expected);
        const PageEffects effects = press(c.table, c.area);
        EXPECT_EQ(profile, expected);
        // Nothing has been released yet, so the press is still active. That holds for the cases
        // without an edit as well: what counts is that an area was hit, not that it has an action.
        EXPECT_TRUE(controller->pressActive());
        EXPECT_TRUE(has(effects, EffectKind::RepaintWindow));
        EXPECT_FALSE(has(effects, EffectKind::StartSystemMove));
    }
}

// The mouse is moved once. The cases then press at other points without moving, so the hover stays
// on area 30 while the value comes from the x given to press.
TEST_F(MainPageControllerTest, FireTimeSliderTakesTheClickedPointNotTheHoveredOne) {
    goTo(Page::Advanced);
    const LayoutArea& bar = layouts.advancedLayout[30];
    controller->mouseMove(pointOf(Table::Advanced, 30));
    const int y = bar.y + bar.height / 2;
    struct Case {
        int x;
        int fireTime;
    };
    // The value is the distance from the left edge times 300 over the width, in whole numbers. The
    // last pixel therefore still gives less than 300: on a bar 100 wide it would be 99 * 300 / 100
    // = 297.
    const Case cases[] = {
        {bar.x, 0},
        {bar.x + bar.width / 2, 150},
        {bar.x + bar.width - 1, (bar.width - 1) * 300 / bar.width},
        // A press beside the bar, still hovering it, stays within the bounds.
        {bar.x - 40, 0},
        {bar.x + bar.width + 40, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        controller->press({c.x, y}, profile);
        EXPECT_EQ(profile.fireTime, c.fireTime);
    }
}

TEST_F(MainPageControllerTest, OnlyAPressOnNoAreaMovesTheWindow) {
    // One point serves the three pages, since nowhere tests the full tables and not just the areas
    // of the page shown.
    const Point away = nowhere();
    for (const Page page : {Page::Main, Page::Advanced, Page::Colour}) {
        SCOPED_TRACE(static_cast<int>(page));
        restart();
        goTo(page);
        const PageEffects moved = pressAt(away);
        // Has to be an ASSERT, because the next lines read through the optional that find returns.
        ASSERT_TRUE(has(moved, EffectKind::StartSystemMove));
        EXPECT_EQ(find(moved, EffectKind::StartSystemMove)->at.x, away.x);
        EXPECT_EQ(find(moved, EffectKind::StartSystemMove)->at.y, away.y);
        EXPECT_FALSE(controller->pressActive()) << "nothing to draw pressed";
        EXPECT_FALSE(has(moved, EffectKind::RepaintWindow));
        controller->release(away);

        // A caption without an action, and an area of the page's own layout.
        EXPECT_FALSE(has(press(Table::Main, 19), EffectKind::StartSystemMove));
        if (page == Page::Advanced) {
            EXPECT_FALSE(has(press(Table::Advanced, 28), EffectKind::StartSystemMove));
        }
        if (page == Page::Colour) {
            EXPECT_FALSE(has(press(Table::Colour, 4), EffectKind::StartSystemMove));
        }
    }
}

TEST_F(MainPageControllerTest, ReleasesActByTheMainAreaOnEveryPage) {
    struct Case {
        int area;
        EffectKind effect;
        int value;
        bool clearsHover;
    };
    // Profile buttons count from 3: area 4 selects profile 1 and area 8 profile 5, while the other
    // effects carry 0. The hover is cleared for the three that take the window away (2, 12 and 13)
    // and kept for the rest.
    const Case cases[] = {
        {2, EffectKind::HideToTray, 0, true},        {3, EffectKind::ApplyProfile, 0, false},
        {4, EffectKind::SelectProfile, 1, false},    {6, EffectKind::SelectProfile, 3, false},
        {8, EffectKind::SelectProfile, 5, false},    {12, EffectKind::Minimise, 0, true},
        {13, EffectKind::CloseToTray, 0, true},      {16, EffectKind::RestoreDefaults, 0, false},
        {17, EffectKind::SwitchToChinese, 0, false}, {18, EffectKind::SwitchToEnglish, 0, false},
    };
    for (const Page page : {Page::Main, Page::Advanced, Page::Colour}) {
        restart();
        goTo(page);
        // The controller is not restarted between areas. The checks confirm that a click leaves
        // the page as it was and no press active, so the next click can follow directly.
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "page " << static_cast<int>(page) << " area " << c.area);
            const MouseProfile before = profile;
            const PageEffects effects = click(Table::Main, c.area);
            ASSERT_TRUE(has(effects, c.effect));
            EXPECT_EQ(find(effects, c.effect)->value, c.value);
            // The click has moved onto the area first, so a hover of kNoArea must come from the
            // press or the release.
            EXPECT_EQ(controller->hoverArea() == kNoArea, c.clearsHover);
            EXPECT_FALSE(controller->pressActive());
            EXPECT_EQ(profile, before) << "a release edits nothing itself";
            EXPECT_EQ(controller->currentPage(), page);
        }
    }
    // Counts press and release effects together, still on the last page of the loop; what the move
    // returned is not in the list.
    EXPECT_EQ(click(Table::Main, 0).size(), 2u) << "save and one repaint; the release only paints";
}

// The press alone yields these effects, with no release needed, and the profile keeps its values:
// the work is left to whoever handles the effect.
TEST_F(MainPageControllerTest, PressesThatOnlyAskTheWindow) {
    struct Case {
        Page page;
        Table table;
        int area;
        EffectKind effect;
    };
    const Case cases[] = {
        {Page::Main, Table::Main, 0, EffectKind::SaveProfile},
        {Page::Main, Table::Main, 14, EffectKind::ImportProfile},
        {Page::Main, Table::Main, 15, EffectKind::ExportProfile},
        {Page::Advanced, Table::Advanced, 0, EffectKind::ImportMacros},
        {Page::Advanced, Table::Advanced, 1, EffectKind::ExportMacros},
        {Page::Advanced, Table::Advanced, 2, EffectKind::NewMacro},
        {Page::Advanced, Table::Advanced, 3, EffectKind::DeleteMacro},
        {Page::Advanced, Table::Advanced, 4, EffectKind::RecordMacro},
        {Page::Advanced, Table::Advanced, 5, EffectKind::SaveMacros},
        {Page::Advanced, Table::Advanced, 6, EffectKind::ToggleRepeat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        restart();
        goTo(c.page);
        const MouseProfile before = profile;
        EXPECT_TRUE(has(press(c.table, c.area), c.effect));
        EXPECT_EQ(profile, before);
    }
}

TEST_F(MainPageControllerTest, TabsSwitchPagesAndSayWhichPageWasLeft) {
    struct Case {
        Page from;
        int tab;
        Page to;
    };
    const Case cases[] = {
        {Page::Main, kAdvancedTabArea, Page::Advanced},
        {Page::Main, kColourTabArea, Page::Colour},
        {Page::Advanced, kMainTabArea, Page::Main},
        {Page::Advanced, kColourTabArea, Page::Colour},
        {Page::Colour, kMainTabArea, Page::Main},
        {Page::Colour, kAdvancedTabArea, Page::Advanced},
    };
    for (const Case& c : cases) {
        restart();
        goTo(c.from);
        // No release is made: the page has changed as soon as press returns. LeavePage carries the
        // number of the old page and EnterPage that of the new one, and press and switch share a
        // single repaint of the window.
        const PageEffects effects = press(Table::Main, c.tab);
        EXPECT_EQ(controller->currentPage(), c.to);
        EXPECT_EQ(find(effects, EffectKind::LeavePage)->value, static_cast<int>(c.from));
        EXPECT_EQ(find(effects, EffectKind::EnterPage)->value, static_cast<int>(c.to));
        EXPECT_EQ(std::ranges::count(effects, EffectKind::RepaintWindow, &PageEffect::kind), 1);
    }
    // The tab of the page shown is no switch.
    restart();
    EXPECT_FALSE(has(press(Table::Main, kMainTabArea), EffectKind::EnterPage));
}

TEST_F(MainPageControllerTest,
       FunctionMenuOpensUnderItsCaptionWithTheWarningForTheLastPrimaryClick) {
    // Captions 25 to 32 stand for buttons 0 to 7, so area 27 reports the value 2. The menu
    // position is the caption's lower left corner. The warning is due when no button other than
    // the one being edited has function 1: that is so for button 0 in the start profile, and for
    // button 1 once button 0 holds 2, but no longer after button 4 gets function 1.
    const LayoutArea& caption = layouts.mainLayout[27];
    PageEffects effects = press(Table::Main, 27);
    ASSERT_TRUE(has(effects, EffectKind::OpenFunctionMenu));
    const PageEffect open = *find(effects, EffectKind::OpenFunctionMenu);
    EXPECT_EQ(open.value, 2);
    EXPECT_EQ(open.at.x, caption.x);
    EXPECT_EQ(open.at.y, caption.y + caption.height);
    EXPECT_FALSE(open.warnFirst) << "button 0 keeps the primary click";
    // The press remembers the caption, but menuOpen stays false until functionMenuOpened is
    // called, so the presses below find no menu to close.
    EXPECT_EQ(controller->menuArea(), 27);
    EXPECT_FALSE(controller->menuOpen()) << "open once the window says so";

    EXPECT_TRUE(find(press(Table::Main, 25), EffectKind::OpenFunctionMenu)->warnFirst)
        << "button 0 holds the only primary click";
    profile.buttonFunction[0] = 2;
    EXPECT_TRUE(find(press(Table::Main, 26), EffectKind::OpenFunctionMenu)->warnFirst)
        << "no button has it";
    profile.buttonFunction[4] = 1;
    EXPECT_FALSE(find(press(Table::Main, 26), EffectKind::OpenFunctionMenu)->warnFirst);
}

TEST_F(MainPageControllerTest, APressWhileTheMenuIsOpenClosesItThenActs) {
    press(Table::Main, 26);
    // Tells the controller that the menu is showing; without this call the next press would have
    // nothing to close.
    controller->functionMenuOpened();
    const PageEffects effects = press(Table::Main, 42);
    ASSERT_FALSE(effects.empty());
    // At most a RepaintWindow may stand ahead of the close, so the menu is dealt with before the
    // press's other effects.
    EXPECT_EQ(std::ranges::find(effects, EffectKind::CloseFunctionMenu, &PageEffect::kind),
              effects.begin() + (effects[0].kind == EffectKind::RepaintWindow ? 1 : 0));
    EXPECT_EQ(profile.wheelStatus, 1);
    EXPECT_FALSE(controller->menuOpen());
    EXPECT_FALSE(has(press(Table::Main, 41), EffectKind::CloseFunctionMenu)) << "closed once";

    // Off the areas the menu closes and the window moves.
    press(Table::Main, 26);
    controller->functionMenuOpened();
    const PageEffects away = pressAt(nowhere());
    EXPECT_TRUE(has(away, EffectKind::CloseFunctionMenu));
    EXPECT_TRUE(has(away, EffectKind::StartSystemMove));
}

TEST_F(MainPageControllerTest, HoverRepaintsOnlyTheAreasThatChanged) {
    // Also checks that a move returns nothing but RepaintArea effects. The order is kept, so the
    // comparisons below fix the sequence too: first what the pointer left, then what it entered.
    const auto rects = [](const PageEffects& effects) {
        std::vector<LayoutRect> out;
        for (const PageEffect& effect : effects) {
            EXPECT_EQ(effect.kind, EffectKind::RepaintArea);
            out.push_back(effect.rect);
        }
        return out;
    };
    const auto& main = layouts.mainLayout;
    using Rects = std::vector<LayoutRect>;

    EXPECT_EQ(rects(controller->mouseMove(pointOf(Table::Main, 0))), Rects{rectOf(main[0])});
    Point inside = pointOf(Table::Main, 0);
    ++inside.x;
    EXPECT_TRUE(controller->mouseMove(inside).empty()) << "the same area again";
    // A function caption lights the picture of its button.
    EXPECT_EQ(rects(controller->mouseMove(pointOf(Table::Main, 26))),
              (Rects{rectOf(main[0]), rectOf(main[26]), rectOf(main[26 + 90])}));
    // Leaving caption 26 repaints area 116 as well, since the picture of its button was lit along
    // with it.
    EXPECT_EQ(rects(controller->mouseMove(nowhere())),
              (Rects{rectOf(main[26]), rectOf(main[26 + 90])}));
    EXPECT_TRUE(controller->mouseMove(nowhere()).empty());

    // The advanced areas are followed on every page but repainted only where they are shown.
    goTo(Page::Advanced);
    // Clears the hover that the tab click left behind, so the next move reports the advanced area
    // and nothing else.
    controller->mouseMove(nowhere());
    const LayoutRect speed = rectOf(layouts.advancedLayout[12]);
    EXPECT_EQ(rects(controller->mouseMove(pointOf(Table::Advanced, 12))), Rects{speed});
    EXPECT_EQ(controller->hoverAdvancedArea(), 12);
    click(Table::Main, kMainTabArea);
    controller->mouseMove(nowhere());
    // With the main page shown again, pointOf picks a point of area 12 that is free of the main
    // page's areas. The move finds nothing to repaint although the advanced hover follows it.
    EXPECT_TRUE(controller->mouseMove(pointOf(Table::Advanced, 12)).empty());
    EXPECT_EQ(controller->hoverAdvancedArea(), 12);
}

TEST_F(MainPageControllerTest, ThePainterSeesThePageTheHoverAndThePress) {
    goTo(Page::Colour);
    // No main area covers this point, which is why hoverArea is expected to be kNoArea while the
    // colour hover is 2.
    const Point point = pointOf(Table::Colour, 2);
    controller->mouseMove(point);
    controller->press(point, profile);
    PageState state;
    controller->fillPageState(state);
    EXPECT_EQ(state.currentPage, Page::Colour);
    EXPECT_EQ(state.hoverColourArea, 2);
    EXPECT_EQ(state.hoverArea, kNoArea);
    EXPECT_TRUE(state.pressActive);
    controller->release(point);
    // The same state object is filled a second time, so the controller has to write pressActive
    // back to false and not just set it during a press.
    controller->fillPageState(state);
    EXPECT_FALSE(state.pressActive);
}

TEST_F(MainPageControllerTest, ExtremeNumbersOfAnEditedLayoutGiveBoundsNotOverflows) {
    // A function caption at the very bottom, a fire-time bar without width, a bar far left.
    layouts.mainLayout[25] = {0, INT32_MAX - 10, 50, INT32_MAX, ""};
    // The point is given directly because pointOf would add y and height in int and overflow. The
    // caption's lower edge lies beyond INT32_MAX, so the menu position stops at that bound.
    const PageEffects menu = pressAt({10, INT32_MAX - 5});
    ASSERT_TRUE(has(menu, EffectKind::OpenFunctionMenu));
    EXPECT_EQ(find(menu, EffectKind::OpenFunctionMenu)->at.y, INT32_MAX);

    goTo(Page::Advanced);
    // A reference into the layouts the controller reads: the edits below take effect without a
    // restart.
    LayoutArea& bar = layouts.advancedLayout[30];
    bar.width = 0;
    bar.height = 10;
    // Nothing covers a bar without width: the press does not reach it.
    pressAt({bar.x, bar.y + 1});
    EXPECT_EQ(profile.fireTime, 50);
    // The right end is INT32_MIN + INT32_MAX = -1, so x = -2 is the last column inside the bar.
    bar = {INT32_MIN, 0, INT32_MAX, 5, ""};
    controller->mouseMove({-2, 1});
    ASSERT_EQ(controller->hoverAdvancedArea(), 30);
    // The distance from the left edge is 4294967295, too large for int even before it is
    // multiplied by 300. The result still has to be the upper bound.
    controller->press({INT32_MAX, 1}, profile);
    EXPECT_EQ(profile.fireTime, 300);
    controller->press({INT32_MIN, 1}, profile);
    EXPECT_EQ(profile.fireTime, 0);

    // One step from a value far outside the range has to end on the nearest bound. A plain
    // INT32_MAX + 1 or INT32_MIN - 1 would overflow.
    profile.fireTime = INT32_MAX;
    press(Table::Advanced, 31);
    EXPECT_EQ(profile.fireTime, 300);
    profile.fireTime = INT32_MIN;
    press(Table::Advanced, 32);
    EXPECT_EQ(profile.fireTime, 0);
}

}  // namespace
}  // namespace mdx::skin
