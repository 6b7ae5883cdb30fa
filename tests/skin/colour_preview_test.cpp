/*
 * Checks the colour preview as single steps: a call takes the LED mode and the mouse's stage,
 * changes the preview in place and returns the delay until the next step. The three values of a
 * preview are the stage shown, whether it is dark, and the mouse stage last noted. No timer runs
 * here; the delays are just compared.
 */
#include "skin/colour_preview.h"

#include <gtest/gtest.h>

namespace mdx::skin {
namespace {

using std::chrono::milliseconds;

TEST(ColourPreview, StepsByTheLedModeAndTheMouseStage) {
    struct Case {
        const char* what;
        ColourPreview before;
        int ledMode;
        int dpiLevel;
        ColourPreview after;
        milliseconds delay;
    };
    // In the blinking modes a mouse stage that differs from the noted one is shown lit, noted, and
    // held for 2000 ms on top of the mode's own delay.
    const Case cases[] = {
        {"off: the current stage, dark", {1, false, 1}, 3, 2, {2, true, 1}, milliseconds(1200)},
        {"steady: the current stage, lit", {1, true, 1}, 2, 3, {3, false, 1}, milliseconds(1200)},
        {"flashing: lit goes dark on the next stage",
         {1, false, 1},
         1,
         1,
         {2, true, 1},
         milliseconds(800)},
        {"flashing: dark lights the same stage",
         {2, true, 1},
         1,
         1,
         {2, false, 1},
         milliseconds(800)},
        {"breathing: after stage 3 comes 0", {3, false, 0}, 0, 0, {0, true, 0}, milliseconds(1200)},
        {"a new stage is shown lit and held",
         {2, true, 1},
         0,
         3,
         {3, false, 3},
         milliseconds(2000 + 1200)},
        {"held the same with flashing",
         {0, false, 0},
         1,
         2,
         {2, false, 2},
         milliseconds(2000 + 800)},
        {"an unknown mode blinks like breathing",
         {0, false, 0},
         7,
         0,
         {1, true, 0},
         milliseconds(1200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ColourPreview preview = c.before;
        EXPECT_EQ(stepColourPreview(preview, c.ledMode, c.dpiLevel), c.delay);
        EXPECT_EQ(preview, c.after);
    }
}

TEST(ColourPreview, StartsOnTheCurrentStageKeepingItsLook) {
    EXPECT_EQ(startColourPreview({0, true, 0}, 2), (ColourPreview{2, true, 2}));
    // Steady and off modes never note the stage: coming back to blinking then holds it.
    ColourPreview preview = startColourPreview({}, 0);
    stepColourPreview(preview, 2, 1);
    // The steady step left the noted stage at 0, so stage 1 counts as new here: 2000 + 1200 =
    // 3200.
    EXPECT_EQ(stepColourPreview(preview, 0, 1), milliseconds(3200));
}

}  // namespace
}  // namespace mdx::skin
