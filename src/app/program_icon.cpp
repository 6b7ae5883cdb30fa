/*
 * Paints the icon with vector shapes in code, so each size is drawn afresh instead of being scaled
 * from a bitmap. Painting goes from back to front: the tile, the body, then the details over it.
 */
#include "app/program_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace mdx::app {

namespace {

const QColor kTile(16, 22, 28);
const QColor kAccent(0, 120, 153);
const QColor kAccentLight(40, 200, 235);

}  // namespace

QImage drawProgramIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // At size 16 the factor is 0.25, so the 60-unit tile covers 15 pixels.
    painter.scale(size / 64.0, size / 64.0);

    // Everything below is laid out on a 64 x 64 grid.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kTile);
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);

    const QRectF body(19, 9, 26, 46);
    QPainterPath outline;
    outline.addRoundedRect(body, 13, 13);
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, kAccentLight);
    fill.setColorAt(1, kAccent);
    painter.setBrush(fill);
    painter.drawPath(outline);

    // The two buttons and the wheel, cut out in the tile's colour.
    QPen cut(kTile, 2.2);
    // Flat caps stop the strokes at their end points; square or round ones would reach past the
    // body's edges at x 19 and 45.
    cut.setCapStyle(Qt::FlatCap);
    painter.setPen(cut);
    painter.drawLine(QPointF(19, 27), QPointF(45, 27));
    painter.drawLine(QPointF(32, 9), QPointF(32, 27));
    painter.setPen(Qt::NoPen);
    painter.setBrush(kTile);
    painter.drawRoundedRect(QRectF(29.5, 14, 5, 9), 2.5, 2.5);
    painter.setBrush(QColor(255, 255, 255, 220));
    painter.drawRoundedRect(QRectF(30.8, 15.5, 2.4, 6), 1.2, 1.2);
    return image;
}

QIcon programIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(QPixmap::fromImage(drawProgramIcon(size)));
    }
    return icon;
}

}  // namespace mdx::app
