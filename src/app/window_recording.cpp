#include "app/window_recording.h"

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
    } else if (session_.scope() == CaptureScope::FocusOnly && noticeHook_) {
        noticeHook_(true);
    }
    window_.update();
}

void WindowRecording::stop() {
    if (session_.recording()) {
        session_.stop();
        if (noticeHook_) {
            noticeHook_(false);
        }
        window_.update();
    }
}

bool WindowRecording::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_) {
        return false;
    }
    switch (event->type()) {
        case QEvent::Hide:
            stop();
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            if (!session_.recording() || session_.scope() != CaptureScope::FocusOnly) {
                return false;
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
