#pragma once

// Composing one page of the main window into an image: the page's base image, its hovered,
// pressed and selected areas from the "over" and "down" images, the DPI bars, the fire-time
// bar, the colour preview and the captions. No window is involved; the window copies the
// result to the screen in one piece.

#include <QFont>
#include <QImage>
#include <QRegion>
#include <QString>
#include <functional>

#include "skin/layout.h"
#include "skin/page_plan.h"
#include "skin/page_state.h"
#include "skin/qt/skin_images.h"

namespace mdx::skin {

struct PageImageNames {
    QString base;
    QString over;
    QString down;
};

PageImageNames pageImageNames(Page page);

// Carries a plan out on a canvas: its copies from the images that source gives and its fills,
// then its captions in font. With a dirty region, only what lies in it is drawn (a hover
// repaints one area: the rest of the canvas is not shown); empty, everything.
using PlanSource = std::function<QImage(ImageSource)>;
void drawPlan(QImage& canvas, const PagePlan& plan, const PlanSource& source, const QFont& font,
              const QRegion& dirty = QRegion());

QImage composePage(SkinImages& images, const SkinLayouts& layouts, const PageState& state,
                   const QRegion& dirty = QRegion());

}  // namespace mdx::skin
