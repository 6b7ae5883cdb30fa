/*
 * Renders the page, menu, warning and mask images of the skin and saves them as JPEG. writeImages
 * holds a table that pairs each file name with a function of the scale; it calls the function with
 * 1, and again with 2 unless the entry is a mask, and hands the result to save. Pages, menus and
 * the warning are drawn on a Canvas in window coordinates, with rectangles from the design tables
 * and the routines of skin_painter. One image shows its controls in a single State, so the states
 * of a page are separate files of equal size.
 */
#include "page_images.h"

#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <functional>

#include "design.h"
#include "skin/double_size_name.h"
#include "skin_painter.h"

namespace skingen {
namespace {

using mdx::skin::LayoutFile;
using namespace palette;

constexpr int kJpegQuality = 95;
// Four times the pixels: each compression artefact is half as large on the screen, so a lower
// quality looks the same and keeps the package small.
constexpr int kDoubleSizeJpegQuality = 90;

// The looks of the colour preview: pink, red and purple come with the three colour page
// images, blue and the dark look have an image of their own.
enum class PreviewLook { Pink, Red, Purple, Blue, Dark };

// Dark leaves the switch and takes the return below it. With no default label, a compiler can
// still warn when a new look is not handled.
QColor previewColour(PreviewLook look) {
    switch (look) {
        case PreviewLook::Pink:
            return {0xFF, 0x4F, 0xD8};
        case PreviewLook::Red:
            return {0xFF, 0x2E, 0x2E};
        case PreviewLook::Purple:
            return {0x9B, 0x4D, 0xFF};
        case PreviewLook::Blue:
            return {0x2F, 0x6B, 0xFF};
        case PreviewLook::Dark:
            break;
    }
    return {0x3A, 0x3F, 0x47};
}

// Drawn in the window's pixels; at scale 2 every edge and letter gets twice the pixels.
class Canvas {
  public:
    Canvas(QSize size, int scale) : image_(scaled(size, scale)), painter_(&image_) {
        // A new QImage has undefined pixels, so whatever the drawing does not cover needs this
        // colour.
        image_.fill(kBackBottom);
        painter_.setRenderHint(QPainter::Antialiasing);
        painter_.setRenderHint(QPainter::TextAntialiasing);
    }
    QPainter& painter() { return painter_; }
    // Call this last: the painter is ended before the image is handed out, and nothing can be
    // drawn on the canvas afterwards.
    QImage finish() {
        painter_.end();
        return image_;
    }

  private:
    // The device pixel ratio lets the painter map window coordinates onto the larger buffer. At
    // scale 2 the 800 x 600 page has 1600 x 1200 pixels, and the point (400, 300) lands on pixel
    // (800, 600), so the drawing code needs no knowledge of the scale.
    static QImage scaled(QSize size, int scale) {
        QImage image(size * scale, QImage::Format_RGB32);
        image.setDevicePixelRatio(scale);
        return image;
    }

    // Must stay declared before painter_: members are initialised in this order, and the painter
    // opens on the image.
    QImage image_;
    QPainter painter_;
};

// Both bounds are inclusive. The defaults let every key from 0 up to 2^30 through, which in
// practice means the whole list.
void drawAreas(QPainter& painter, const std::vector<Area>& areas, State state, int first = 0,
               int last = 1 << 30) {
    for (const Area& area : areas) {
        if (area.key >= first && area.key <= last) {
            drawArea(painter, area, state);
        }
    }
}

// The horizontal radius is half the width, so the two ends are fully round with no flat part. A
// box 120 wide gets radii of 60 across and 50 down.
QPainterPath mouseBody(const QRectF& box) {
    QPainterPath path;
    path.addRoundedRect(box, box.width() / 2, box.width() / 2.4);
    return path;
}

void drawMousePicture(QPainter& painter, State state) {
    const QRectF body(558, 108, 120, 214);
    const QPainterPath path = mouseBody(body);
    QLinearGradient face(body.topLeft(), body.bottomRight());
    face.setColorAt(0, QColor(0x20, 0x26, 0x30));
    face.setColorAt(1, QColor(0x0E, 0x11, 0x15));
    painter.fillPath(path, face);
    painter.strokePath(path, QPen(kEdge, 1.5));
    painter.setPen(QPen(QColor(0x2A, 0x32, 0x3D), 1));
    // These lines are placed in window coordinates that follow from body: 618 is 558 + 120 / 2,
    // and the lower line reaches 20 to each side of it. When body moves, they have to move with
    // it.
    painter.drawLine(QPointF(618, 220), QPointF(618, 256));
    painter.setPen(QPen(QColor(0x1E, 0xD2, 0xFF, 90), 2));
    painter.drawLine(QPointF(598, 298), QPointF(638, 298));
    // Keys 115 to 122 are the eight zones, numbered 1 to 8 in the picture. pageImage stops its own
    // range at 114, so they are not drawn twice.
    for (int b = 0; b < 8; ++b) {
        const Area& zone = area(LayoutFile::Main, 115 + b);
        // A zone has two appearances only, so a page in State::Down shows it as Normal. The colour
        // of the number follows the same test.
        drawArea(painter, zone, state == State::Over ? State::Over : State::Normal);
        drawSmallText(painter, zone.rect, QString::number(b + 1),
                      state == State::Over ? kAccentDeep : kDim, zone.rect.width() < 20 ? 9 : 12);
    }
}

// Labels the cells with keys 66 to 77, one value for each. The horizontal position follows the
// cell, but the height is fixed at 412, so moving the cells up or down needs a change here as
// well. The text box is 2 pixels wider than the cell on both sides, which gives four-digit values
// more room.
void drawDpiScale(QPainter& painter) {
    static const std::array<int, 12> kDpi{200,  400,  600,  800,  1000, 1200,
                                          1600, 2000, 2400, 3200, 4000, 4800};
    for (int v = 0; v < 12; ++v) {
        const QRect cell = area(LayoutFile::Main, 66 + v).rect;
        drawSmallText(painter, QRect(cell.x() - 2, 412, cell.width() + 4, 16),
                      QString::number(kDpi[v]), kDim, 10);
    }
}

void drawPreview(QPainter& painter, PreviewLook look) {
    const QRect rect = area(LayoutFile::Colour, 11).rect;
    const QRectF box = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillRect(box, kInset);
    const QColor colour = previewColour(look);
    // Dark leaves out the wash and the glow and gets thinner strips and a neutral outline. The
    // strips and the logo are still drawn, in the dark colour.
    const bool lit = look != PreviewLook::Dark;
    if (lit) {
        QColor wash = colour;
        wash.setAlpha(40);
        painter.fillRect(box, wash);
        // The glow is fully transparent at 0.6 of the box height from the centre; beyond that only
        // the even wash remains.
        QRadialGradient glow(box.center(), box.height() * 0.6);
        QColor inner = colour;
        inner.setAlpha(170);
        QColor outer = colour;
        outer.setAlpha(0);
        glow.setColorAt(0, inner);
        glow.setColorAt(1, outer);
        painter.fillRect(box, glow);
    }
    // Centred across the box (62 is half of 124) and hung 30 below its top. It ends 270 below the
    // top, so a shorter preview area would let the body run over the lower edge.
    const QRectF body(box.center().x() - 62, box.top() + 30, 124, 240);
    const QPainterPath path = mouseBody(body);
    QLinearGradient face(body.topLeft(), body.bottomRight());
    face.setColorAt(0, QColor(0x22, 0x28, 0x32));
    face.setColorAt(1, QColor(0x0B, 0x0D, 0x11));
    painter.fillPath(path, face);
    painter.strokePath(path, QPen(lit ? colour : kEdge, 2));
    // Light strips along the sides and the logo.
    painter.setPen(QPen(colour, lit ? 4 : 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(body.left() + 10, body.top() + 110),
                     QPointF(body.left() + 16, body.top() + 200));
    painter.drawLine(QPointF(body.right() - 10, body.top() + 110),
                     QPointF(body.right() - 16, body.top() + 200));
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    const QPointF logo(body.center().x(), body.top() + 170);
    painter.drawPolygon(QPolygonF({logo + QPointF(0, -14), logo + QPointF(12, 8),
                                   logo + QPointF(0, 2), logo + QPointF(-12, 8)}));
    // Without this reset drawRect below would fill the whole preview with the logo's colour. The
    // frame comes last so that the wash and the glow do not tint it.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kLine, 1));
    painter.drawRect(box);
}

// Builds one page from back to front: backdrop, header line, panels, controls. Later layers cover
// earlier ones, so the panels must come before the areas that lie on them. The preview argument
// matters for the colour page only.
QImage pageImage(int scale, LayoutFile page, State state, PreviewLook preview = PreviewLook::Pink) {
    Canvas canvas(kMainSize, scale);
    QPainter& painter = canvas.painter();
    drawBackdrop(painter, mainOutline());
    painter.setPen(QPen(kLine, 1));
    // At y 50.5 a line one pixel wide covers pixel row 50 exactly; at 50 antialiasing would spread
    // it over two rows.
    painter.drawLine(QPointF(16, 50.5), QPointF(784, 50.5));
    painter.fillRect(QRectF(24, 18, 4, 16), kAccent);
    for (const Panel& panel : commonPanels()) {
        drawPanel(painter, panel.rect);
    }
    for (const Panel& panel : pagePanels(page)) {
        drawPanel(painter, panel.rect);
    }
    // Keys 0 to 19 of the main layout appear on each page, whichever page is asked for. The main
    // page then adds 20 to 114 and, through drawMousePicture, the zones.
    drawAreas(painter, buttonAreas(LayoutFile::Main), state, 0, 19);
    switch (page) {
        case LayoutFile::Main:
            drawAreas(painter, buttonAreas(LayoutFile::Main), state, 20, 114);
            drawDpiScale(painter);
            drawMousePicture(painter, state);
            break;
        case LayoutFile::Advanced:
            // This page passes the areas of all its sections, not just its buttons; drawArea skips
            // the looks that have nothing to paint.
            for (const Section& section : layoutDesign(page).sections) {
                drawAreas(painter, section.areas, state);
            }
            break;
        case LayoutFile::Colour:
            drawAreas(painter, buttonAreas(page), state);
            drawPreview(painter, preview);
            break;
        // The warning window has another size and is drawn by warningImage.
        case LayoutFile::Warning:
            break;
    }
    return canvas.finish();
}

// Black inside the outline, white outside. Antialiasing stays off, so no grey edge pixels are
// drawn that would leave the border of the window undecided.
QImage maskImage(QSize size, const QPolygon& outline) {
    QImage mask(size, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter painter(&mask);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPolygon(outline);
    painter.end();
    return mask;
}

// With no light part nothing is cut away, so a menu keeps its full rectangle.
QImage solidMask(QSize size) {
    QImage mask(size, QImage::Format_RGB32);
    mask.fill(Qt::black);
    return mask;
}

// The extra pixel row holds the bottom edge of the frame. Ten rows give 10 * 28 + 1 = 281: the
// rows fill 0 to 279 and the frame uses row 280.
QSize menuSize(int rows) {
    return {kMenuWidth, rows * kMenuRowHeight + 1};
}

// Every row is drawn in the state of the image; the window copies the row it needs.
QImage menuImage(int scale, int rows, bool groups, State state) {
    Canvas canvas(menuSize(rows), scale);
    QPainter& painter = canvas.painter();
    const QRect all(QPoint(0, 0), menuSize(rows));
    painter.fillRect(all, kPanel);
    for (int r = 0; r < rows; ++r) {
        const QRect row(0, r * kMenuRowHeight, kMenuWidth, kMenuRowHeight);
        // With groups set, the rows from index 6 on get a chevron pointing right; in a menu of ten
        // rows these are 6 to 9.
        const bool group = groups && r >= 6;
        switch (state) {
            case State::Normal:
                painter.fillRect(row, r % 2 ? kPanel : QColor(0x14, 0x19, 0x20));
                break;
            case State::Over:
                painter.fillRect(row, kHoverFace);
                painter.fillRect(QRect(row.left() + 1, row.top() + 3, 3, row.height() - 6),
                                 kAccent);
                break;
            case State::Down:
                painter.fillRect(row, kAccentDown);
                break;
        }
        // QRect::bottom() is the last row inside the rectangle, so the first line lies at 27.5, on
        // pixel row 27. The next row's fill starts at 28 and does not cover it.
        painter.setPen(QPen(kLine, 1));
        painter.drawLine(QPointF(8, row.bottom() + 0.5),
                         QPointF(kMenuWidth - 8, row.bottom() + 0.5));
        if (group) {
            drawChevron(painter, QRect(kMenuWidth - 26, row.top(), 18, row.height()),
                        state == State::Normal ? kDim : kAccent, true);
        }
    }
    // The rows fill the full width, so the frame has to be drawn after them.
    painter.setPen(QPen(kAccent, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(all).adjusted(0.5, 0.5, -0.5, -0.5));
    return canvas.finish();
}

QImage warningImage(int scale, State buttons) {
    Canvas canvas(kWarningSize, scale);
    QPainter& painter = canvas.painter();
    drawBackdrop(painter, warningOutline());
    const QPointF top(kWarningSize.width() / 2.0, 18);
    QPainterPath sign;
    // A triangle around the vertical middle of the window: the tip is at (210, 18), the base runs
    // from (192, 50) to (228, 50). The two small rectangles below form the exclamation mark inside
    // it.
    sign.addPolygon(QPolygonF({top, top + QPointF(18, 32), top + QPointF(-18, 32)}));
    sign.closeSubpath();
    painter.strokePath(sign, QPen(kAccent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillRect(QRectF(top.x() - 1.5, top.y() + 10, 3, 11), kAccent);
    painter.fillRect(QRectF(top.x() - 1.5, top.y() + 24, 3, 3), kAccent);
    drawArea(painter, area(LayoutFile::Warning, 0), buttons);
    drawArea(painter, area(LayoutFile::Warning, 1), buttons);
    return canvas.finish();
}

// The format is named outright, so it does not depend on the file's suffix. Returns false after
// printing the reason.
bool save(const QDir& dir, const QString& name, const QImage& image, int quality) {
    QImageWriter writer(dir.filePath(name), "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image)) {
        std::fprintf(stderr, "skingen: cannot write %s: %s\n", qPrintable(dir.filePath(name)),
                     qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

// A mask gives the window's outline in window pixels: it has no double-size file.
struct SkinImage {
    const char* name;
    // Runs only when its file is about to be written, so the finished images are not all held in
    // memory together.
    std::function<QImage(int scale)> draw;
    bool mask = false;
};

}  // namespace

bool writeImages(const QString& skinsDir) {
    QDir().mkpath(skinsDir);
    const QDir dir(skinsDir);
    // The helpers return closures that capture by copy, since they run in the loop below, after
    // the helper's own parameters are gone.
    const auto page = [](LayoutFile file, State state, PreviewLook preview = PreviewLook::Pink) {
        return [=](int scale) { return pageImage(scale, file, state, preview); };
    };
    const auto menu = [](int rows, bool groups, State state) {
        return [=](int scale) { return menuImage(scale, rows, groups, state); };
    };
    const auto warning = [](State buttons) {
        return [=](int scale) { return warningImage(scale, buttons); };
    };
    // Masks ignore the scale. The gray and blue entries are both drawn in State::Normal and differ
    // in the preview alone.
    const std::vector<SkinImage> images{
        {"main_mask.jpg", [](int) { return maskImage(kMainSize, mainOutline()); }, true},
        {"main_normal.jpg", page(LayoutFile::Main, State::Normal)},
        {"main_over.jpg", page(LayoutFile::Main, State::Over)},
        {"main_down.jpg", page(LayoutFile::Main, State::Down)},
        {"advanced_normal.jpg", page(LayoutFile::Advanced, State::Normal)},
        {"advanced_over.jpg", page(LayoutFile::Advanced, State::Over)},
        {"advanced_down.jpg", page(LayoutFile::Advanced, State::Down)},
        {"color_normal_pink.jpg", page(LayoutFile::Colour, State::Normal, PreviewLook::Pink)},
        {"color_over_red.jpg", page(LayoutFile::Colour, State::Over, PreviewLook::Red)},
        {"color_down_purple.jpg", page(LayoutFile::Colour, State::Down, PreviewLook::Purple)},
        {"color_normal_gray.jpg", page(LayoutFile::Colour, State::Normal, PreviewLook::Dark)},
        {"color_over_blue.jpg", page(LayoutFile::Colour, State::Normal, PreviewLook::Blue)},
        {"menu_mask.jpg", [](int) { return solidMask(menuSize(kMenuRows)); }, true},
        {"menu_normal.jpg", menu(kMenuRows, true, State::Normal)},
        {"menu_over.jpg", menu(kMenuRows, true, State::Over)},
        {"menu_down.jpg", menu(kMenuRows, true, State::Down)},
        {"advanced menu_mask.jpg", [](int) { return solidMask(menuSize(kSubmenuRows)); }, true},
        {"advanced menu_normal.jpg", menu(kSubmenuRows, false, State::Normal)},
        {"advanced menu_over.jpg", menu(kSubmenuRows, false, State::Over)},
        {"advanced menu_down.jpg", menu(kSubmenuRows, false, State::Down)},
        {"warning_mask.jpg", [](int) { return maskImage(kWarningSize, warningOutline()); }, true},
        {"warning_normal.jpg", warning(State::Normal)},
        {"warning_over.jpg", warning(State::Over)},
    };
    // The first failure ends the run, and files already written stay. The 23 entries include 4
    // masks, so a full run writes 19 * 2 + 4 = 42 files.
    for (const SkinImage& image : images) {
        if (!save(dir, QString::fromLatin1(image.name), image.draw(1), kJpegQuality)) {
            return false;
        }
        if (image.mask) {
            continue;
        }
        const QString doubled = QString::fromStdString(mdx::skin::doubleSizeName(image.name));
        if (!save(dir, doubled, image.draw(2), kDoubleSizeJpegQuality)) {
            return false;
        }
    }
    return true;
}

}  // namespace skingen
