/*
 * Decides which key events of one window stop before its controls see them, and turns two Alt
 * combinations into signals. eventFilter lets foreign events through, hands type, key and
 * modifiers to the stateless filterKey, and translates the action into Qt's filter result, where
 * true ends the delivery. The constructor installs nothing: the filter sees events of an object
 * once it has been installed there.
 */
#include "app/key_filter.h"

#include <QKeyEvent>
#include <QWidget>

namespace mdx::app {

KeyAction filterKey(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
    const bool press = type == QEvent::KeyPress;
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
        type != QEvent::ShortcutOverride) {
        return KeyAction::Pass;
    }
    switch (key) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return type == QEvent::KeyRelease ? KeyAction::Pass : KeyAction::Swallow;
        case Qt::Key_F10:
            return KeyAction::Swallow;
        case Qt::Key_F4:
            // The mask leaves out flags such as the keypad's, and the equality asks for Alt alone:
            // Alt+F4 matches, Ctrl+Alt+F4 passes.
            if ((modifiers & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier |
                              Qt::MetaModifier)) == Qt::AltModifier) {
                // The shortcut override before the press and the release after it are swallowed,
                // so neither closes a second time.
                return press ? KeyAction::Close : KeyAction::Swallow;
            }
            return KeyAction::Pass;
        case Qt::Key_Space:
            if ((modifiers & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier |
                              Qt::MetaModifier)) == Qt::AltModifier) {
                return press ? KeyAction::OpenWindowMenu : KeyAction::Swallow;
            }
            return KeyAction::Pass;
        default:
            return KeyAction::Pass;
    }
}

KeyFilter::KeyFilter(QWidget* window) : QObject(window), window_(window) {}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
        type != QEvent::ShortcutOverride) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    // window() climbs to the top-level widget, so deeply nested controls count while those of a
    // separate dialog do not.
    if (!widget || widget->window() != window_) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (filterKey(type, key->key(), key->modifiers())) {
        case KeyAction::Pass:
            return false;
        case KeyAction::Swallow:
            // An accepted shortcut override keeps the key from every shortcut as well.
            event->accept();
            return true;
        case KeyAction::OpenWindowMenu:
            emit windowMenuRequested();
            return true;
        case KeyAction::Close:
            emit closeRequested();
            return true;
    }
    return false;
}

}  // namespace mdx::app
