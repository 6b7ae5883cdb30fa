#include "app/window_recording.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPointer>
#include <chrono>

#include "app/main_window.h"

namespace mdx::app {

WindowRecording::WindowRecording(MainWindow& window, MacroEditor& editor,
                                 std::unique_ptr<KeyCapture> capture)
    : window_(window),
      capture_(std::move(capture)),
      session_(editor, *capture_, [this](const std::string& reason) {
          // From the capture's thread, which must not stop itself.
          QMetaObject::invokeMethod(
              this,
              [this, reason] {
                  stop();
                  window_.showMessage("mdx-gmouse: the recording stopped: " + reason);
              },
              Qt::QueuedConnection);
      }) {
    window_.installEventFilter(this);
}

WindowRecording::~WindowRecording() {
    window_.removeEventFilter(this);
    stop();
}

void WindowRecording::toggle(int macroListSelection) {
    if (session_.recording()) {
        stop();
        return;
    }
    if (const Status started = session_.start(macroListSelection); !started) {
        window_.showMessage("mdx-gmouse: " + started.message());
    } else if (session_.scope() == CaptureScope::FocusOnly) {
        // Every key typed into any widget of the window: the step list's type-to-search and the
        // fields would take printable keys before the window saw them.
        qApp->installEventFilter(this);
        if (noticeHook_) {
            noticeHook_(true);
        }
    }
    window_.update();
}

void WindowRecording::stop() {
    if (session_.recording()) {
        qApp->removeEventFilter(this);
        session_.stop();
        if (noticeHook_) {
            noticeHook_(false);
        }
        window_.update();
    }
}

bool WindowRecording::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Hide:
            if (watched == &window_) {
                stop();
            }
            return false;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* widget = qobject_cast<const QWidget*>(watched);
            if (!session_.recording() || session_.scope() != CaptureScope::FocusOnly || !widget ||
                widget->window() != &window_) {
                return false;
            }
            if (event->type() == QEvent::ShortcutOverride) {
                // Claimed, so that no shortcut acts on it; it comes back as a key press.
                event->accept();
                return true;
            }
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat()) {
                session_.feedKey(event->type() == QEvent::KeyPress, key->nativeScanCode(),
                                 std::chrono::steady_clock::now());
            }
            return true;  // recorded, not acted on
        }
        default:
            return false;
    }
}

}  // namespace mdx::app
