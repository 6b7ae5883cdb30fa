/*
 * Steps a small preview state that the caller owns: blinking alternates lit and dark, and each
 * call returns how long to wait before the next. No clock or timer is kept here.
 */
#include "skin/colour_preview.h"

#include "profile/mouse_profile.h"

namespace mdx::skin {
namespace {

using std::chrono::milliseconds;

constexpr int kDarkMode = 3;
constexpr int kSteadyMode = 2;
constexpr int kFastBlinkMode = 1;
constexpr milliseconds kFastBlink{800};
constexpr milliseconds kSlowBlink{1200};
constexpr milliseconds kNewStageHold{2000};

}  // namespace

ColourPreview startColourPreview(ColourPreview preview, int dpiLevel) {
    preview.stage = dpiLevel;
    preview.lastSeenStage = dpiLevel;
    return preview;
}

milliseconds stepColourPreview(ColourPreview& preview, int ledMode, int dpiLevel) {
    milliseconds hold{0};
    // The fixed modes leave lastSeenStage alone, so a switch made under them counts as new on the
    // first blinking step.
    if (ledMode == kDarkMode) {
        preview.dark = true;
        preview.stage = dpiLevel;
    } else if (ledMode == kSteadyMode) {
        preview.dark = false;
        preview.stage = dpiLevel;
    } else if (dpiLevel != preview.lastSeenStage) {
        preview.stage = dpiLevel;
        preview.dark = false;
        preview.lastSeenStage = dpiLevel;
        hold = kNewStageHold;
    } else if (preview.dark) {
        preview.dark = false;
    } else {
        preview.dark = true;
        preview.stage = (preview.stage + 1) % kDpiStageCount;
    }
    // The hold adds to the blink time: a new stage stays 2800 ms in fast blink, 3200 ms otherwise.
    return hold + (ledMode == kFastBlinkMode ? kFastBlink : kSlowBlink);
}

}  // namespace mdx::skin
