#pragma once

// The warning window without pixels: which of its two buttons the pointer is on and what a
// paint copies and writes. Area 0 of the warning layout is the confirm button, area 1 the
// cancel button and area 2 the message.

#include <cstdint>

#include "skin/hit_test.h"
#include "skin/layout.h"
#include "skin/page_plan.h"

namespace mdx::skin {

enum class WarningButton : std::uint8_t { None, Confirm, Cancel };

// Confirm first where the two overlap.
WarningButton warningButtonAt(const SkinLayouts& layouts, Point point);

// The hovered button from the "over" image; the three captions in red, centred in their areas.
void planWarning(const SkinLayouts& layouts, WarningButton hover, PagePlan& plan);

}  // namespace mdx::skin
