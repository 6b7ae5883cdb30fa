// The window's DPI-stage and primary-click rules.

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "profile/profile_rules.h"

namespace mdx {
namespace {

// Stages are counted from 0, both as positions in enabled and in level, so level 3 means the
// fourth stage.
MouseProfile stages(std::array<std::uint8_t, 4> enabled, int level) {
    MouseProfile profile;
    profile.dpiEnabled = enabled;
    profile.dpiLevel = level;
    return profile;
}

// Each row gives the state before, one request, and the full state after. When the current stage
// is switched off, the level moves to the next enabled stage, wrapping at the end: flags 1,1,0,1
// at level 3 end at level 0.
TEST(ProfileRules, SwitchingAStageOffMovesTheCurrentStageAndKeepsTheLastOne) {
    struct Case {
        std::array<std::uint8_t, 4> enabled;
        int level;
        int stage;
        bool on;
        bool accepted;
        std::array<std::uint8_t, 4> enabledAfter;
        int levelAfter;
    };
    const Case cases[] = {
        {{1, 1, 0, 1}, 3, 3, false, true, {1, 1, 0, 0}, 0},   // wraps after stage 4
        {{1, 1, 1, 1}, 1, 1, false, true, {1, 0, 1, 1}, 2},   // the next one
        {{1, 0, 0, 1}, 0, 0, false, true, {0, 0, 0, 1}, 3},   // skips switched-off stages
        {{1, 1, 1, 1}, 0, 2, false, true, {1, 1, 0, 1}, 0},   // not current: level stays
        {{0, 0, 1, 0}, 2, 2, false, false, {0, 0, 1, 0}, 2},  // the only one stays on
        {{0, 0, 1, 0}, 0, 2, false, false, {0, 0, 1, 0}, 0},  // even when another is current
        {{0, 0, 1, 0}, 2, 0, true, true, {1, 0, 1, 0}, 2},
        {{1, 0, 0, 0}, 0, 1, false, true, {1, 0, 0, 0}, 0},  // already off
    };
    for (const Case& c : cases) {
        MouseProfile profile = stages(c.enabled, c.level);
        // The profile is changed in place, so the flags and level are checked after a refusal too;
        // both must then be as before.
        EXPECT_EQ(switchDpiStage(profile, c.stage, c.on), c.accepted) << c.stage;
        EXPECT_EQ(profile.dpiEnabled, c.enabledAfter) << c.stage;
        EXPECT_EQ(profile.dpiLevel, c.levelAfter) << c.stage;
    }
}

// A refused selection must leave the old level standing, not just return false.
TEST(ProfileRules, OnlyAnEnabledStageCanBeMadeCurrent) {
    MouseProfile profile = stages({1, 0, 1, 1}, 0);
    EXPECT_FALSE(selectDpiStage(profile, 1));
    EXPECT_EQ(profile.dpiLevel, 0);
    EXPECT_TRUE(selectDpiStage(profile, 3));
    EXPECT_EQ(profile.dpiLevel, 3);
}

// Compares the codes before and after an edit, where 1 is the primary click. A button index comes
// back only if some button had code 1 before and none has it after. In the second case buttons 2
// and 3 both lose it and the lower index is reported; in the third it moves from button 0 to
// button 1, so nothing is lost.
TEST(ProfileRules, TakingTheLastPrimaryClickAwayNamesTheButtonThatHeldIt) {
    using Buttons = std::array<ButtonFunction, kButtonCount>;
    EXPECT_EQ(lostPrimaryClick(Buttons{1, 2, 3, 4, 5, 6, 7, 8}, Buttons{2, 2, 3, 4, 5, 6, 7, 8}),
              0);
    EXPECT_EQ(lostPrimaryClick(Buttons{2, 3, 1, 1, 5, 6, 7, 8}, Buttons{2, 3, 4, 4, 5, 6, 7, 8}),
              2);
    EXPECT_EQ(lostPrimaryClick(Buttons{1, 2, 3, 4, 5, 6, 7, 8}, Buttons{2, 1, 3, 4, 5, 6, 7, 8}),
              std::nullopt);
    // A profile that had none (an edited file) loses nothing.
    EXPECT_EQ(lostPrimaryClick(Buttons{2, 2, 3, 4, 5, 6, 7, 8}, Buttons{3, 2, 3, 4, 5, 6, 7, 8}),
              std::nullopt);
}

}  // namespace
}  // namespace mdx
