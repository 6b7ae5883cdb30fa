/*
 * Paints the controls, panels and window backdrop of the skin. drawArea picks a helper by the look
 * of an area, and the helper takes fill, outline and marks from the State. The helpers share one
 * painter and leave their pen behind, so each sets its own pen before it draws a line. The brush
 * is different: some helpers draw frames without setting it, so whoever sets a brush must clear it
 * again. Outlines mostly lie on half pixels, which keeps a line of width 1 sharp at single size.
 */
#include "skin_painter.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

namespace skingen {
namespace {

using namespace palette;

// Works on a copy, so the palette colour passed in stays as it is. Alpha runs from 0, invisible,
// to 255, opaque.
QColor withAlpha(QColor colour, int alpha) {
    colour.setAlpha(alpha);
    return colour;
}

// Moves each edge half a pixel inwards, so that a line of width 1 along the result covers the
// outermost pixels of rect and none beyond. QRect(10, 10, 100, 30) becomes 10.5 to 109.5 across
// and 10.5 to 39.5 down, and the line covers columns 10 to 109 and rows 10 to 39.
QRectF inner(const QRect& rect) {
    return QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
}

// The gradient spans box, not path, so box should enclose the path; parts of the path above or
// below it would get the plain end colour.
void fillVertical(QPainter& painter, const QPainterPath& path, const QRectF& box, QColor top,
                  QColor bottom) {
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillPath(path, gradient);
}

// strokePath takes its pen as an argument and leaves the painter's current pen alone. The width is
// centred on the path, so with more than 1 on an inner() box the line reaches slightly past the
// rectangle.
void stroke(QPainter& painter, const QPainterPath& path, const QColor& colour, qreal width = 1) {
    painter.strokePath(path, QPen(colour, width));
}

// The accent flag changes the Normal and Over faces only; a pressed button looks the same with and
// without it.
void drawButton(QPainter& painter, const QRect& rect, State state, bool accent) {
    const QRectF box = inner(rect);
    const QPainterPath path = chamfered(box, 6);
    switch (state) {
        case State::Normal:
            if (accent) {
                fillVertical(painter, path, box, QColor(0x0B, 0x6D, 0x85),
                             QColor(0x08, 0x4A, 0x5A));
                stroke(painter, path, withAlpha(kAccent, 200));
            } else {
                fillVertical(painter, path, box, kFace, kFaceLow);
                stroke(painter, path, kEdge);
            }
            break;
        case State::Over:
            if (accent) {
                fillVertical(painter, path, box, QColor(0x14, 0xA4, 0xC6),
                             QColor(0x0C, 0x72, 0x8A));
            } else {
                fillVertical(painter, path, box, kHoverFace, QColor(0x18, 0x22, 0x2C));
            }
            stroke(painter, path, kAccent);
            // The strip starts 7 below the top to stay clear of the corner cut of 6, with the same
            // margin at the bottom. A button 30 high has a box of 29, which leaves a strip of 15;
            // at a height of 15 or less nothing would be left of it.
            painter.fillRect(QRectF(box.left() + 1, box.top() + 7, 2, box.height() - 14), kAccent);
            break;
        case State::Down:
            fillVertical(painter, path, box, kAccentDown, kAccentDeep);
            stroke(painter, path, kAccent, 1.5);
            painter.setPen(QPen(withAlpha(kAccent, 110), 1));
            painter.drawLine(QPointF(box.left() + 8, box.top() + 2),
                             QPointF(box.right() - 3, box.top() + 2));
            break;
    }
}

void drawTab(QPainter& painter, const QRect& rect, State state) {
    const QRectF box = inner(rect);
    QPainterPath path;
    // A trapezoid: the bottom edge has the full width and the top edge is 10 shorter at both ends,
    // so a tab must be wider than 20 to keep its shape.
    path.addPolygon(QPolygonF({box.bottomLeft(), box.topLeft() + QPointF(10, 0),
                               box.topRight() - QPointF(10, 0), box.bottomRight()}));
    path.closeSubpath();
    switch (state) {
        case State::Normal:
            fillVertical(painter, path, box, kFaceLow, kPanel);
            stroke(painter, path, kLine);
            break;
        case State::Over:
            fillVertical(painter, path, box, kHoverFace, kFaceLow);
            stroke(painter, path, withAlpha(kAccent, 170));
            break;
        case State::Down:
            fillVertical(painter, path, box, QColor(0x14, 0x2A, 0x34), kPanel);
            stroke(painter, path, kAccent);
            // The bar that marks the open page lies on the bottom edge, 12 in from either side and
            // 3 high.
            painter.fillRect(QRectF(box.left() + 12, box.bottom() - 3, box.width() - 24, 3),
                             kAccent);
            break;
    }
}

// Strokes are placed by fixed offsets of at most 6 from the centre, so a glyph keeps its size
// whatever the size of the button. Glyph::None draws nothing.
void drawGlyph(QPainter& painter, const QRect& rect, Glyph glyph, const QColor& colour) {
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::SquareCap));
    const QPointF c = QRectF(rect).center();
    switch (glyph) {
        case Glyph::Minimise:
            painter.drawLine(c + QPointF(-5, 4), c + QPointF(5, 4));
            break;
        case Glyph::Close:
            painter.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
            painter.drawLine(c + QPointF(-5, 5), c + QPointF(5, -5));
            break;
        case Glyph::Hide:  // into the tray: an arrow down onto a bar
            painter.drawLine(c + QPointF(0, -6), c + QPointF(0, 2));
            painter.drawLine(c + QPointF(-4, -2), c + QPointF(0, 2));
            painter.drawLine(c + QPointF(4, -2), c + QPointF(0, 2));
            painter.drawLine(c + QPointF(-6, 6), c + QPointF(6, 6));
            break;
        case Glyph::None:
            break;
    }
}

void drawIcon(QPainter& painter, const Area& area, State state) {
    const QRectF box = inner(area.rect);
    const QPainterPath path = chamfered(box, 4);
    switch (state) {
        // Normal has no fill, so the backdrop shows through the button.
        case State::Normal:
            stroke(painter, path, kLine);
            drawGlyph(painter, area.rect, area.glyph, kDim);
            break;
        case State::Over:
            painter.fillPath(path, kHoverFace);
            stroke(painter, path, kAccent);
            drawGlyph(painter, area.rect, area.glyph, Qt::white);
            break;
        case State::Down:
            painter.fillPath(path, kAccentDown);
            stroke(painter, path, kAccent);
            drawGlyph(painter, area.rect, area.glyph, Qt::white);
            break;
    }
}

void drawField(QPainter& painter, const QRect& rect, State state) {
    const QRectF box = inner(rect);
    const QPainterPath path = chamfered(box, 5);
    // A box 18 wide near the right end; drawChevron centres its mark in it. For a field from x 0
    // with width 100, right() is 99 and the box covers columns 77 to 94, which leaves 5 free
    // before the edge.
    const QRect chevron(rect.right() - 22, rect.top(), 18, rect.height());
    switch (state) {
        case State::Normal:
            painter.fillPath(path, kInset);
            stroke(painter, path, kLine);
            drawChevron(painter, chevron, kDim);
            break;
        case State::Over:
            painter.fillPath(path, QColor(0x13, 0x1C, 0x24));
            stroke(painter, path, kAccent);
            drawChevron(painter, chevron, kAccent);
            break;
        case State::Down:
            fillVertical(painter, path, box, kAccentDown, kAccentDeep);
            stroke(painter, path, kAccent, 1.5);
            drawChevron(painter, chevron, Qt::white);
            break;
    }
}

void drawCheck(QPainter& painter, const QRect& rect, State state) {
    // The box is 2 smaller on each side than the area, so the area is larger than what is seen. An
    // area of 20 x 20 gives a box of 15 x 15.
    const QRectF box = inner(rect).adjusted(2, 2, -2, -2);
    const QPainterPath path = chamfered(box, 3);
    painter.fillPath(path, state == State::Down ? kAccent : kInset);
    stroke(painter, path, state == State::Normal ? kEdge : kAccent, 1.2);
    // The tick is dark on the accent fill. It has a fixed width of 10 around the centre and does
    // not shrink with the box.
    if (state == State::Down) {
        painter.setPen(QPen(kAccentDeep, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = box.center();
        painter.drawPolyline(
            QPolygonF({c + QPointF(-5, 0), c + QPointF(-1.5, 4), c + QPointF(5, -4)}));
    }
}

void drawRadio(QPainter& painter, const QRect& rect, State state) {
    const QRectF box = inner(rect).adjusted(2, 2, -2, -2);
    painter.setBrush(kInset);
    painter.setPen(QPen(state == State::Normal ? kEdge : kAccent, 1.4));
    painter.drawEllipse(box);
    // Only Down gets the dot. It is inset by 4.5 on each side: an area of 20 gives a ring of 15
    // and a dot of 6.
    if (state == State::Down) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kAccent);
        painter.drawEllipse(box.adjusted(4.5, 4.5, -4.5, -4.5));
    }
    // Clears the brush for the helpers that follow: drawTrack and drawInset call drawRect without
    // setting one, and a brush left here would fill their boxes.
    painter.setBrush(Qt::NoBrush);
}

void drawCell(QPainter& painter, const QRect& rect, State state) {
    const QColor face = state == State::Normal ? kInset
                        : state == State::Over ? QColor(0x16, 0x24, 0x2E)
                                               : kAccentDeep;
    // Fills the whole rectangle, border pixels included, so cells whose rectangles touch form a
    // bar without gaps.
    painter.fillRect(rect, face);
    painter.setPen(QPen(state == State::Normal ? kLine : kAccent, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
}

void drawStep(QPainter& painter, const QRect& rect, State state) {
    const QRectF box = inner(rect);
    const QPainterPath path = chamfered(box, 3);
    switch (state) {
        case State::Normal:
            painter.fillPath(path, kFaceLow);
            stroke(painter, path, kLine);
            break;
        case State::Over:
            painter.fillPath(path, kHoverFace);
            stroke(painter, path, kAccent);
            break;
        case State::Down:
            fillVertical(painter, path, box, QColor(0x0F, 0x86, 0xA4), kAccentDown);
            stroke(painter, path, kAccent);
            break;
    }
}

void drawTrack(QPainter& painter, const QRect& rect, State state) {
    const QRectF box = inner(rect);
    // Down shows the bar filled along its full length, darker at the left and brighter at the
    // right, and without tick marks.
    if (state == State::Down) {
        QLinearGradient gradient(box.topLeft(), box.topRight());
        gradient.setColorAt(0, kAccentDown);
        gradient.setColorAt(1, kAccent);
        painter.fillRect(box, gradient);
        painter.setPen(QPen(kAccent, 1));
        painter.drawRect(box);
        return;
    }
    painter.fillRect(box, state == State::Over ? QColor(0x13, 0x1C, 0x24) : kInset);
    painter.setPen(QPen(kLine, 1));
    // Nine ticks divide the bar into ten equal parts; the ends need none because the frame is
    // there. The division is done in floating point, so no remainder is lost: a track 101 wide
    // from x 0 has a box from 0.5 to 100.5, and tick 3 stands at 30.5.
    for (int tick = 1; tick < 10; ++tick) {
        const qreal x = box.left() + box.width() * tick / 10;
        painter.drawLine(QPointF(x, box.bottom() - 5), QPointF(x, box.bottom() - 1));
    }
    painter.setPen(QPen(state == State::Over ? kAccent : kEdge, 1));
    painter.drawRect(box);
}

// Takes no State, so a box of this kind is identical in the normal, over and down images. The
// short accent line is drawn after the frame because it lies on its top edge.
void drawInset(QPainter& painter, const QRect& rect) {
    const QRectF box = inner(rect);
    painter.fillRect(box, kInset);
    painter.setPen(QPen(kLine, 1));
    painter.drawRect(box);
    painter.setPen(QPen(withAlpha(kAccent, 90), 1));
    painter.drawLine(box.topLeft(), box.topLeft() + QPointF(10, 0));
}

// Has no State either: a badge does not react to the mouse.
void drawBadge(QPainter& painter, const QRect& rect) {
    const QRectF box = inner(rect).adjusted(2, 2, -2, -2);
    const QPainterPath path = chamfered(box, 4);
    painter.fillPath(path, kAccentDeep);
    stroke(painter, path, withAlpha(kAccent, 150));
}

void drawZone(QPainter& painter, const QRect& rect, State state) {
    const QRectF box = inner(rect).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(box, 4, 4);
    // Normal and Down share the other branch, so only Over lights a zone up.
    if (state == State::Over) {
        fillVertical(painter, path, box, kAccent, QColor(0x0C, 0x8F, 0xB2));
        stroke(painter, path, Qt::white, 1);
    } else {
        painter.fillPath(path, QColor(0x1A, 0x20, 0x29));
        stroke(painter, path, kEdge, 1);
    }
}

}  // namespace

// Cuts the top-left and bottom-right corners and keeps the other two square. The points run
// clockwise: a rectangle of 100 x 30 at the origin with cut 6 gives (6,0), (100,0), (100,24),
// (94,30), (0,30), (0,6). The cut must not exceed the shorter side, or the points would pass each
// other and the outline would cross itself.
QPainterPath chamfered(const QRectF& rect, qreal cut) {
    QPainterPath path;
    path.addPolygon(
        QPolygonF({rect.topLeft() + QPointF(cut, 0), rect.topRight(),
                   rect.bottomRight() - QPointF(0, cut), rect.bottomRight() - QPointF(cut, 0),
                   rect.bottomLeft(), rect.topLeft() + QPointF(0, cut)}));
    path.closeSubpath();
    return path;
}

void drawBackdrop(QPainter& painter, const QPolygon& outline) {
    const QRect bounds = outline.boundingRect();
    // Covers the corners outside the outline as well, so they hold a defined colour and not what
    // was there before.
    painter.fillRect(bounds.adjusted(0, 0, 1, 1), kBackBottom);
    QPainterPath shape;
    shape.addPolygon(QPolygonF(outline));
    shape.closeSubpath();
    fillVertical(painter, shape, bounds, kBackTop, kBackBottom);
    // The clip keeps the stripes and the glow inside the outline. The restore below must follow,
    // or the panels and controls drawn later would be clipped too.
    painter.save();
    painter.setClipPath(shape);
    // A faint diagonal texture.
    painter.setPen(QPen(QColor(255, 255, 255, 6), 1));
    // Each stripe rises to the right by the full height, so the first must start that far left of
    // the window to reach the top-left corner: with a height of 600 it runs from (-600, 600) to
    // (0, 0). The coordinates count from 0 and not from the corner of bounds, so the outline is
    // expected to start at the origin.
    for (int x = -bounds.height(); x < bounds.width(); x += 6) {
        painter.drawLine(QPointF(x, bounds.height()), QPointF(x + bounds.height(), 0));
    }
    // Centred on the top edge at 70% of the width. For a width of 800 that is (560, 0) with a
    // radius of 480, fading from alpha 18 to nothing.
    QRadialGradient glow(QPointF(bounds.width() * 0.7, 0), bounds.width() * 0.6);
    glow.setColorAt(0, withAlpha(kAccent, 18));
    glow.setColorAt(1, withAlpha(kAccent, 0));
    painter.fillRect(bounds, glow);
    painter.restore();
    // The rim, drawn just inside the outline.
    painter.setPen(QPen(withAlpha(kAccent, 150), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(QPolygonF(outline));
}

void drawPanel(QPainter& painter, const QRect& rect) {
    const QRectF box = inner(rect);
    const QPainterPath path = chamfered(box, 10);
    // Slightly translucent, so a trace of the backdrop's texture stays visible through the panel.
    painter.fillPath(path, withAlpha(kPanel, 235));
    stroke(painter, path, kLine);
    painter.setPen(QPen(kAccent, 2));
    // The two accent lines start 12 from the cut corners, just past the cut of 10, and are 28
    // long. They mirror each other at the top left and the bottom right.
    painter.drawLine(box.topLeft() + QPointF(12, 0), box.topLeft() + QPointF(40, 0));
    painter.drawLine(box.bottomRight() - QPointF(40, 0), box.bottomRight() - QPointF(12, 0));
}

// Paints the shape of an area and never its caption; a caller that wants text in the image draws
// it separately, as drawSmallText does for numbers. Badge, Display and Well ignore the state.
// There is no default label, so a compiler can warn when a new Look is not handled.
void drawArea(QPainter& painter, const Area& area, State state) {
    switch (area.look) {
        case Look::Button:
        case Look::Toggle:
            drawButton(painter, area.rect, state, false);
            break;
        case Look::Accent:
            drawButton(painter, area.rect, state, true);
            break;
        case Look::Tab:
            drawTab(painter, area.rect, state);
            break;
        case Look::Icon:
            drawIcon(painter, area, state);
            break;
        case Look::Field:
            drawField(painter, area.rect, state);
            break;
        case Look::Badge:
            drawBadge(painter, area.rect);
            break;
        case Look::Check:
            drawCheck(painter, area.rect, state);
            break;
        case Look::Radio:
            drawRadio(painter, area.rect, state);
            break;
        case Look::DpiCell:
            drawCell(painter, area.rect, state);
            break;
        case Look::Step:
            drawStep(painter, area.rect, state);
            break;
        case Look::Track:
            drawTrack(painter, area.rect, state);
            break;
        case Look::Display:
        case Look::Well:
            drawInset(painter, area.rect);
            break;
        case Look::Zone:
            drawZone(painter, area.rect, state);
            break;
        // Nothing to paint for these. The colour preview gets its picture from drawPreview in
        // page_images.cpp.
        case Look::None:
        case Look::Label:
        case Look::Preview:
        case Look::Message:
            break;
    }
}

void drawSmallText(QPainter& painter, const QRect& rect, const QString& text, const QColor& colour,
                   int pixelSize) {
    // The size is in pixels, not points, so it does not depend on the screen's resolution setting,
    // and it doubles with the device pixel ratio. If the family is not installed, Qt picks a
    // substitute and the images come out different.
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans Mono")});
    font.setPixelSize(pixelSize);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect, Qt::AlignCenter, text);
}

// Draws an open arrow of fixed size around the centre of rect, pointing down by default and to the
// right when asked: 8 wide and 4 high, or 4 wide and 8 high. The rectangle serves only to place
// it.
void drawChevron(QPainter& painter, const QRect& rect, const QColor& colour, bool right) {
    const QPointF c = QRectF(rect).center();
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (right) {
        painter.drawPolyline(
            QPolygonF({c + QPointF(-2, -4), c + QPointF(2, 0), c + QPointF(-2, 4)}));
    } else {
        painter.drawPolyline(
            QPolygonF({c + QPointF(-4, -2), c + QPointF(0, 2), c + QPointF(4, -2)}));
    }
}

}  // namespace skingen
