#pragma once

// The LED preview of the colour page: which stage colour it shows, or the dark image, step by
// step, for the LED mode last sent to the mouse. Only the rule is here; the window runs the steps
// on a timer while the colour page is shown.

#include <chrono>

namespace mdx::skin {

struct ColourPreview {
    int stage = 0;
    bool dark = false;
    // The DPI stage seen at the last step; a new one is shown at once and held longer.
    int lastSeenStage = 0;

    bool operator==(const ColourPreview&) const = default;
};

// The preview as the colour page is entered: the current stage; dark keeps its last value.
ColourPreview startColourPreview(ColourPreview preview, int dpiLevel);

// One step: mode 3 shows the current stage dark, mode 2 shows it lit; the other modes blink
// through the stages one after another and jump to a stage the mouse switched to. Returns the
// time until the next step.
std::chrono::milliseconds stepColourPreview(ColourPreview& preview, int ledMode, int dpiLevel);

}  // namespace mdx::skin
