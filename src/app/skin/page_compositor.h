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

#include "app/skin/skin_images.h"
#include "skin/layout.h"
#include "skin/page_plan.h"
#include "skin/page_state.h"

namespace mdx::skin {

struct PageImageNames {
    QString base;
    QString over;
    QString down;
};

PageImageNames pageImageNames(Page page);

// A black canvas of logicalSize window pixels for a screen of the given device pixel ratio
// (deviceSize pixels, that ratio set), with the skin image named base (at that ratio) drawn at
// its top left; an empty name or a missing image leaves it black. The menus and the warning
// start from their "normal" image on it.
QImage skinCanvas(SkinImages& images, const QString& base, QSize logicalSize, qreal ratio = 1);

// Carries a plan out on a canvas: its copies from the images that source gives and its fills,
// then its captions in font. With a dirty region, only what lies in it is drawn (a hover
// repaints one area: the rest of the canvas is not shown); empty, everything. The plan, the
// dirty region and the font are in window pixels; a canvas with a device pixel ratio above 1
// takes its copies from source images of the same ratio (SkinImages::loadSkinImage(name,
// ratio)) and gets its captions drawn at its own resolution.
using PlanSource = std::function<QImage(ImageSource)>;
void drawPlan(QImage& canvas, const PagePlan& plan, const PlanSource& source, const QFont& font,
              const QRegion& dirty = QRegion());

// The page in the state, at the given device pixel ratio: ratio 1 gives the page in window
// pixels; above 1, deviceSize pixels with that ratio set, for a window on such a screen.
QImage composePage(SkinImages& images, const SkinLayouts& layouts, const PageState& state,
                   const QRegion& dirty = QRegion(), qreal ratio = 1);

}  // namespace mdx::skin
