#pragma once

// The look of the skin: one palette with one accent colour and the drawing of every kind of
// area in its normal, "over" and "down" states.

#include <QColor>
#include <QPainter>
#include <QPolygon>
#include <QRect>
#include <QString>

#include "design.h"

namespace skingen {

enum class State { Normal, Over, Down };

namespace palette {
inline const QColor kBackTop{0x10, 0x13, 0x18};
inline const QColor kBackBottom{0x09, 0x0B, 0x0E};
inline const QColor kPanel{0x12, 0x16, 0x1C};
inline const QColor kLine{0x24, 0x2B, 0x35};
inline const QColor kEdge{0x34, 0x3E, 0x4B};
inline const QColor kFace{0x1B, 0x21, 0x29};
inline const QColor kFaceLow{0x15, 0x1A, 0x20};
inline const QColor kHoverFace{0x1F, 0x2B, 0x36};
inline const QColor kInset{0x0C, 0x0F, 0x13};
inline const QColor kDim{0x7C, 0x88, 0x98};
inline const QColor kAccent{0x1E, 0xD2, 0xFF};
inline const QColor kAccentDown{0x0B, 0x5A, 0x6E};
inline const QColor kAccentDeep{0x07, 0x36, 0x43};
}  // namespace palette

// A rectangle with its top-left and bottom-right corners cut off.
QPainterPath chamfered(const QRectF& rect, qreal cut);

// Background, texture and rim of a window with the given outline.
void drawBackdrop(QPainter& painter, const QPolygon& outline);
void drawPanel(QPainter& painter, const QRect& rect);
void drawArea(QPainter& painter, const Area& area, State state);
// Small text baked into an image (scale values, numbers of the mouse picture).
void drawSmallText(QPainter& painter, const QRect& rect, const QString& text, const QColor& colour,
                   int pixelSize);
// Pointing down, or right for a menu row that opens a submenu.
void drawChevron(QPainter& painter, const QRect& rect, const QColor& colour, bool right = false);

}  // namespace skingen
