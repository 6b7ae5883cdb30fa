#pragma once

// Composing one page of the main window into an image: the page's base image, its hovered,
// pressed and selected areas from the "over" and "down" images, the DPI bars, the fire-time
// bar, the colour preview and the captions. No window is involved; the window copies the
// result to the screen in one piece.

#include <QImage>
#include <QString>

#include "skin/layout.h"
#include "skin/page_state.h"
#include "skin/qt/skin_images.h"

namespace mdx::skin {

struct PageImageNames {
    QString base;
    QString over;
    QString down;
};

PageImageNames pageImageNames(Page page);

QImage composePage(SkinImages& images, const SkinLayouts& layouts, const PageState& state);

}  // namespace mdx::skin
