#pragma once

// Pointer and key input sent straight to a widget, as the window's own widgets receive it, and
// the shipped skin images the widgets are drawn from.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QString>
#include <QWidget>

#include "source_paths.h"

namespace mdx::test {

inline QString shippedSkinsDir() {
    return QString::fromUtf8(MDX_SOURCE_DIR) + QStringLiteral("/res/skins");
}

inline QImage shippedSkinImage(const QString& name) {
    return QImage(QDir(shippedSkinsDir()).filePath(name)).convertToFormat(QImage::Format_RGB32);
}

inline void sendMouse(QWidget* to, QEvent::Type type, QPoint local, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(local), QPointF(to->mapToGlobal(local)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

inline void moveTo(QWidget* to, QPoint local) {
    sendMouse(to, QEvent::MouseMove, local, Qt::NoButton, Qt::NoButton);
}

// A left click as the pointer gives it: moved there, pressed, released.
inline void click(QWidget* to, QPoint local) {
    moveTo(to, local);
    sendMouse(to, QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton);
    sendMouse(to, QEvent::MouseButtonRelease, local, Qt::LeftButton, Qt::NoButton);
}

inline void pressKey(QWidget* to, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

}  // namespace mdx::test
