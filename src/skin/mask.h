#pragma once

// The rule that turns a mask image into a window outline, and the rectangles that the
// advanced page keeps out of its repaints.

#include <array>
#include <cstdint>

#include "skin/layout.h"

namespace mdx::skin {

// Light pixels, all three channels above 100, are holes; a pixel with any channel at 100 or
// below belongs to the window.
constexpr bool isMaskHole(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return red > 100 && green > 100 && blue > 100;
}

// The macro controls cut out of the repaint region by exclusive or, in this order. The repeat
// field is not among them: the skin under it is repainted.
inline std::array<LayoutRect, 3> repaintCutouts(const SkinLayouts& layouts) {
    return {layouts.nameFieldRect, layouts.eventListRect, layouts.macroListRect};
}

}  // namespace mdx::skin
