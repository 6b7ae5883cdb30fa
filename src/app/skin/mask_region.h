#pragma once

#include <QImage>
#include <QRegion>

#include "skin/layout.h"

namespace mdx::skin {

// The visible pixels of a mask image (see isMaskHole), built from one rectangle per run of
// visible pixels in a row; rows with the same runs share their rectangles.
QRegion shapeFromMask(const QImage& mask);

// The window region with the name field, the event list and the macro list cut out by
// exclusive or: where a rectangle reaches over a hole of the mask it adds that part instead.
QRegion buildRepaintRegion(const QRegion& windowRegion, const SkinLayouts& layouts);

}  // namespace mdx::skin
