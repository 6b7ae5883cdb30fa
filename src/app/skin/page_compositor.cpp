#include "app/skin/page_compositor.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "app/skin/skin_fonts.h"
#include "skin/page_plan.h"

namespace mdx::skin {
namespace {

const QString kMainMask = QStringLiteral("main_mask.jpg");
const QString kPreviewBlue = QStringLiteral("color_over_blue.jpg");
const QString kPreviewGray = QStringLiteral("color_normal_gray.jpg");

constexpr qint64 kFarAway = 1 << 24;

// A rectangle worth drawing: not empty, and not so far out that its edges overflow.
bool onCanvasScale(const PaintRect& rect) {
    return rect.width > 0 && rect.height > 0 && rect.width <= kFarAway && rect.height <= kFarAway &&
           std::abs(qint64{rect.x}) <= kFarAway && std::abs(qint64{rect.y}) <= kFarAway;
}

QRect qRect(const PaintRect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

QColor qColour(Rgb colour) {
    return {colour.red, colour.green, colour.blue};
}

// A rectangle of window pixels in the pixels of a canvas of the given ratio: every pixel it
// touches, so that no seam is left between neighbouring areas at fractional ratios.
QRect deviceRect(const QRect& rect, qreal ratio) {
    if (ratio == 1) {
        return rect;
    }
    // Kept in range at any ratio: the canvas itself is far smaller.
    const auto pixel = [](double value) {
        return static_cast<int>(std::clamp<double>(value, -kFarAway * 4.0, kFarAway * 4.0));
    };
    const int left = pixel(std::floor(rect.x() * ratio));
    const int top = pixel(std::floor(rect.y() * ratio));
    const int right = pixel(std::ceil((double(rect.x()) + rect.width()) * ratio));
    const int bottom = pixel(std::ceil((double(rect.y()) + rect.height()) * ratio));
    return {left, top, right - left, bottom - top};
}

QRegion deviceRegion(const QRegion& region, qreal ratio) {
    if (ratio == 1) {
        return region;
    }
    QRegion device;
    for (const QRect& rect : region) {
        device += deviceRect(rect, ratio);
    }
    return device;
}

// The base image where the paint shows it, nothing elsewhere: a hover would otherwise copy the
// whole window (four times as many pixels at ratio 2) to repaint one area.
QImage partCopy(const QImage& base, const QRegion& dirty) {
    const qreal ratio = base.devicePixelRatio();
    QImage canvas(base.size(), base.format());
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& rect : deviceRegion(dirty, ratio)) {
        painter.drawImage(rect, base, rect);
    }
    painter.end();
    canvas.setDevicePixelRatio(ratio);
    return canvas;
}

class PageSources {
  public:
    PageSources(SkinImages& images, Page page, qreal ratio) : images_(images), ratio_(ratio) {
        const PageImageNames names = pageImageNames(page);
        over_ = images.loadSkinImage(names.over, ratio);
        down_ = images.loadSkinImage(names.down, ratio);
    }

    // The preview images are only decoded when a paint needs them.
    QImage image(ImageSource source) {
        switch (source) {
            case ImageSource::Over:
                return over_;
            case ImageSource::Down:
                return down_;
            case ImageSource::PreviewBlue:
                return images_.loadSkinImage(kPreviewBlue, ratio_);
            case ImageSource::PreviewGray:
                return images_.loadSkinImage(kPreviewGray, ratio_);
        }
        return {};
    }

  private:
    SkinImages& images_;
    qreal ratio_;
    QImage over_;
    QImage down_;
};

void drawCaption(QPainter& painter, const QFontMetrics& metrics, const CaptionOp& caption,
                 const QRegion& dirty) {
    const QString text = QString::fromStdString(caption.text);
    const qint64 width = metrics.horizontalAdvance(text);
    const qint64 height = metrics.height();
    const PaintRect& area = caption.area;
    const qint64 x = caption.align == CaptionAlign::Centre ? area.x + (area.width - width) / 2
                                                           : qint64{area.x} + 5;
    const qint64 y = area.y + (area.height - height) / 2 + metrics.ascent();
    // Far outside the canvas (an edited layout file): nothing to draw.
    if (std::abs(x) > kFarAway || std::abs(y) > kFarAway) {
        return;
    }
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
        case Page::Main:
            break;
    }
    return {QStringLiteral("main_normal.jpg"), QStringLiteral("main_over.jpg"),
            QStringLiteral("main_down.jpg")};
}

QImage skinCanvas(SkinImages& images, const QString& base, QSize logicalSize, qreal ratio) {
    const qreal shown = std::max<qreal>(ratio, 1);
    QImage canvas(deviceSize(logicalSize, shown), QImage::Format_RGB32);
    canvas.fill(Qt::black);
    const QImage image = base.isEmpty() ? QImage() : images.loadSkinImage(base, shown);
    if (!image.isNull()) {
        QPainter(&canvas).drawImage(image.rect(), image, image.rect());
    }
    canvas.setDevicePixelRatio(shown);
    return canvas;
}

void drawPlan(QImage& canvas, const PagePlan& plan, const PlanSource& source, const QFont& font,
              const QRegion& dirty) {
    // The copies and fills work in the canvas's own pixels: a copy from an image of the same
    // ratio is then a plain blit, also at fractional ratios.
    const qreal ratio = canvas.devicePixelRatio();
    canvas.setDevicePixelRatio(1);
    QPainter painter(&canvas);
    if (!dirty.isEmpty()) {
        painter.setClipRegion(deviceRegion(dirty, ratio));
    }
    const auto shown = [&dirty](const QRect& rect) {
        return dirty.isEmpty() || dirty.intersects(rect);
    };
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const PaintOp& op : plan.ops) {
        std::visit(
            [&](const auto& step) {
                using Step = std::decay_t<decltype(step)>;
                if (!onCanvasScale(step.rect) || !shown(qRect(step.rect))) {
                    return;
                }
                const QRect rect = deviceRect(qRect(step.rect), ratio);
                if constexpr (std::is_same_v<Step, CopyOp>) {
                    // The target's size is given: the image's own ratio does not scale it.
                    painter.drawImage(rect, source(step.source), rect);
                } else {
                    painter.fillRect(rect, qColour(step.colour));
                }
            },
            op);
    }
    // The captions are placed in window pixels and drawn at the canvas's resolution.
    painter.scale(ratio, ratio);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    for (const CaptionOp& caption : plan.captions) {
        drawCaption(painter, metrics, caption, dirty);
    }
    painter.end();
    canvas.setDevicePixelRatio(ratio);
}

QImage composePage(SkinImages& images, const SkinLayouts& layouts, const PageState& state,
                   const QRegion& dirty, qreal ratio) {
    PagePlan plan;
    planPage(layouts, state, plan);
    const Page page = static_cast<int>(state.currentPage) < 3 ? state.currentPage : Page::Main;
    const qreal shown = std::max<qreal>(ratio, 1);

    const QImage base = images.loadSkinImage(pageImageNames(page).base, shown);
    QImage canvas;
    if (base.isNull()) {
        const QImage mask = images.loadSkinImage(kMainMask);
        canvas = skinCanvas(images, QString(), mask.isNull() ? QSize(1, 1) : mask.size(), shown);
    } else if (dirty.isEmpty()) {
        canvas = base;
    } else {
        canvas = partCopy(base, dirty);
    }
    PageSources sources(images, page, shown);
    drawPlan(
        canvas, plan, [&sources](ImageSource source) { return sources.image(source); },
        languageFont(state.uiLanguage), dirty);
    return canvas;
}

}  // namespace mdx::skin
