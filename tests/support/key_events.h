#pragma once

// A key event sent straight to a widget, as the window system would deliver it.

#include <QApplication>
#include <QKeyEvent>
#include <QString>

namespace mdx::test {

inline void sendKey(QWidget* to, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = {},
                    const QString& text = {}) {
    QKeyEvent event(type, key, modifiers, text);
    QApplication::sendEvent(to, &event);
}

}  // namespace mdx::test
