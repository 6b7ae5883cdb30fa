/*
 * Maps a pointer position to a button of the warning window and plans its painting. Both
 * directions use the same two area numbers, so the button found by warningButtonAt is the one
 * planWarning highlights.
 */
#include "skin/warning_plan.h"

namespace mdx::skin {
namespace {

constexpr int kConfirmArea = 0;
constexpr int kCancelArea = 1;

PaintRect paintRectOf(const LayoutArea& area) {
    return {area.x, area.y, area.width, area.height};
}

}  // namespace

WarningButton warningButtonAt(const SkinLayouts& layouts, Point point) {
    switch (hitTest(point, layouts.warningLayout, kCancelArea)) {
        case kConfirmArea:
            return WarningButton::Confirm;
        case kCancelArea:
            return WarningButton::Cancel;
        default:
            return WarningButton::None;
    }
}

void planWarning(const SkinLayouts& layouts, WarningButton hover, PagePlan& plan) {
    // The caller may pass a plan already used; its old operations must not be painted again.
    plan.ops.clear();
    plan.captions.clear();
    if (hover != WarningButton::None) {
        const int area = hover == WarningButton::Confirm ? kConfirmArea : kCancelArea;
        // Without a hovered button no copy is planned, and the base image shows through.
        plan.ops.emplace_back(CopyOp{ImageSource::Over, paintRectOf(layouts.warningLayout[area])});
    }
    for (const LayoutArea& area : layouts.warningLayout) {
        plan.captions.push_back(
            {area.caption, paintRectOf(area), CaptionAlign::Centre, kHoverCaptionColour});
    }
}

}  // namespace mdx::skin
