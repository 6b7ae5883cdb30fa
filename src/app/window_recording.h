#pragma once

// The record button of the macro panel: a recording with the desktop's key capture, stopped
// again by the button, when the window hides (the exit sequence hides it too) and when the
// capture is lost. Where only the focused window gets keys (Wayland), the window's own key
// events feed the recording, and the notice hook shows the panel's notice while it runs.

#include <QObject>
#include <functional>
#include <memory>

#include "macro/key_capture.h"
#include "macro/recording_session.h"

namespace mdx {
class MacroEditor;
}

namespace mdx::app {

class MainWindow;

class WindowRecording : public QObject {
  public:
    WindowRecording(MainWindow& window, MacroEditor& editor, std::unique_ptr<KeyCapture> capture);
    ~WindowRecording() override;

    // The record button: starts recording into the selected macro (-1: none, macro 0), or
    // stops the recording that runs.
    void toggle(int macroListSelection);
    void stop();
    bool recording() const { return session_.recording(); }
    void setFocusOnlyNoticeHook(std::function<void(bool shown)> hook) {
        noticeHook_ = std::move(hook);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    MainWindow& window_;
    std::unique_ptr<KeyCapture> capture_;
    RecordingSession session_;
    std::function<void(bool)> noticeHook_;
};

}  // namespace mdx::app
