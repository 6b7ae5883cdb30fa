/*
 * Composes a page as an image: planPage decides what to paint, and drawPlan carries it out on the
 * page's base image. Copies and fills come first in plan order, captions last so that they lie on
 * top. PageSources hands drawPlan the image each copy names. A dirty region both clips the painter
 * and lets operations outside it be skipped.
 */
#include "skin/qt/page_compositor.h"

#include <QFontMetrics>
#include <QPainter>
#include <cstdlib>
#include <type_traits>

#include "skin/page_plan.h"
#include "skin/qt/skin_fonts.h"

namespace mdx::skin {
namespace {

const QString kMainMask = QStringLiteral("main_mask.jpg");
const QString kPreviewBlue = QStringLiteral("color_over_blue.jpg");
const QString kPreviewGray = QStringLiteral("color_normal_gray.jpg");

// 16777216. A position and a size within this limit add up to at most 33554432, which still fits
// an int.
constexpr qint64 kFarAway = 1 << 24;

// A rectangle worth drawing: not empty, and not so far out that its edges overflow.
bool onCanvasScale(const PaintRect& rect) {
    // Widening before abs matters: the lowest 32-bit value has no positive counterpart in an int.
    return rect.width > 0 && rect.height > 0 && rect.width <= kFarAway && rect.height <= kFarAway &&
           std::abs(qint64{rect.x}) <= kFarAway && std::abs(qint64{rect.y}) <= kFarAway;
}

QRect qRect(const PaintRect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

QColor qColour(Rgb colour) {
    return {colour.red, colour.green, colour.blue};
}

// Stands in for a base image that cannot be loaded. Without the mask too, one pixel remains, so
// the painter still has a valid image to open.
QImage blankCanvas(SkinImages& images) {
    const QImage mask = images.loadSkinImage(kMainMask);
    QImage canvas(mask.isNull() ? QSize(1, 1) : mask.size(), QImage::Format_RGB32);
    // A new QImage has uninitialised pixels.
    canvas.fill(Qt::black);
    return canvas;
}

class PageSources {
  public:
    // The images object is kept by reference and must outlive this one. QImage shares its pixels,
    // so holding over_ and down_ copies none.
    PageSources(SkinImages& images, Page page) : images_(images) {
        const PageImageNames names = pageImageNames(page);
        over_ = images.loadSkinImage(names.over);
        down_ = images.loadSkinImage(names.down);
    }

    // The preview images are only decoded when a paint needs them.
    QImage image(ImageSource source) {
        switch (source) {
            case ImageSource::Over:
                return over_;
            case ImageSource::Down:
                return down_;
            case ImageSource::PreviewBlue:
                return images_.loadSkinImage(kPreviewBlue);
            case ImageSource::PreviewGray:
                return images_.loadSkinImage(kPreviewGray);
        }
        // Reached only by a value outside the enumeration; the null image then draws nothing.
        return {};
    }

  private:
    SkinImages& images_;
    QImage over_;
    QImage down_;
};

void drawCaption(QPainter& painter, const QFontMetrics& metrics, const CaptionOp& caption,
                 const QRegion& dirty) {
    const QString text = QString::fromStdString(caption.text);
    const qint64 width = metrics.horizontalAdvance(text);
    const qint64 height = metrics.height();
    const PaintRect& area = caption.area;
    // An area at x 100, 80 wide, with a text of 50 gives 100 + 15 = 115. A text wider than the
    // area sticks out on both sides: with 100 it starts at 90.
    const qint64 x = caption.align == CaptionAlign::Centre ? area.x + (area.width - width) / 2
                                                           : qint64{area.x} + 5;
    // drawText takes the baseline, not the top. An area at y 20, 30 high, with a font height of 16
    // and an ascent of 12, gives 20 + 7 + 12 = 39.
    const qint64 y = area.y + (area.height - height) / 2 + metrics.ascent();
    // Far outside the canvas (an edited layout file): nothing to draw.
    if (std::abs(x) > kFarAway || std::abs(y) > kFarAway) {
        return;
    }
    // The ascent is taken off again to get the top of the text box, 27 in the example above.
    if (!dirty.isEmpty() &&
        !dirty.intersects(QRect(static_cast<int>(x), static_cast<int>(y) - metrics.ascent(),
                                static_cast<int>(width), static_cast<int>(height)))) {
        return;
    }
    painter.setPen(qColour(caption.colour));
    painter.drawText(static_cast<int>(x), static_cast<int>(y), text);
}

}  // namespace

PageImageNames pageImageNames(Page page) {
    switch (page) {
        case Page::Advanced:
            return {QStringLiteral("advanced_normal.jpg"), QStringLiteral("advanced_over.jpg"),
                    QStringLiteral("advanced_down.jpg")};
        case Page::Colour:
            return {QStringLiteral("color_normal_pink.jpg"), QStringLiteral("color_over_red.jpg"),
                    QStringLiteral("color_down_purple.jpg")};
        // Main shares the return below with values outside the enumeration, so a name set always
        // comes back.
        case Page::Main:
            break;
    }
    return {QStringLiteral("main_normal.jpg"), QStringLiteral("main_over.jpg"),
            QStringLiteral("main_down.jpg")};
}

void drawPlan(QImage& canvas, const PagePlan& plan, const PlanSource& source, const QFont& font,
              const QRegion& dirty) {
    QPainter painter(&canvas);
    if (!dirty.isEmpty()) {
        // Operations that only partly overlap the dirty region are cut at its edge.
        painter.setClipRegion(dirty);
    }
    const auto shown = [&dirty](const QRect& rect) {
        return dirty.isEmpty() || dirty.intersects(rect);
    };
    // Copies and fills replace the pixels beneath them; nothing is blended.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const PaintOp& op : plan.ops) {
        std::visit(
            [&](const auto& step) {
                using Step = std::decay_t<decltype(step)>;
                // The size check comes first, so qRect only gets values whose edges fit. Leaving
                // here also avoids asking source for an image, which could mean decoding a preview
                // for nothing.
                if (!onCanvasScale(step.rect) || !shown(qRect(step.rect))) {
                    return;
                }
                if constexpr (std::is_same_v<Step, CopyOp>) {
                    const QRect rect = qRect(step.rect);
                    // The same rectangle serves as source and target: the images share the page's
                    // coordinates.
                    painter.drawImage(rect.topLeft(), source(step.source), rect);
                } else {
                    painter.fillRect(qRect(step.rect), qColour(step.colour));
                }
            },
            op);
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setFont(font);
    // Taken after setFont, so captions are measured with the font that draws them.
    const QFontMetrics metrics = painter.fontMetrics();
    for (const CaptionOp& caption : plan.captions) {
        drawCaption(painter, metrics, caption, dirty);
    }
}

QImage composePage(SkinImages& images, const SkinLayouts& layouts, const PageState& state,
                   const QRegion& dirty) {
    PagePlan plan;
    planPage(layouts, state, plan);
    // A page number of 3 or more falls back to the main page's images.
    const Page page = static_cast<int>(state.currentPage) < 3 ? state.currentPage : Page::Main;

    // The pixels are shared with the image cache until the painter first writes; QImage then
    // detaches, so the cached base stays unpainted.
    QImage canvas = images.loadSkinImage(pageImageNames(page).base);
    if (canvas.isNull()) {
        canvas = blankCanvas(images);
    }
    PageSources sources(images, page);
    // The lambda may refer to the local sources because drawPlan calls it only before returning.
    drawPlan(
        canvas, plan, [&sources](ImageSource source) { return sources.image(source); },
        languageFont(state.uiLanguage), dirty);
    return canvas;
}

}  // namespace mdx::skin
