#pragma once

// Runs the colour page's LED preview on the user-interface thread: one single-shot timer, armed
// only while the animation runs, so a hidden window or another page costs no wakeups.

#include <QObject>
#include <QTimer>
#include <functional>

#include "skin/colour_preview.h"

namespace mdx::app {

class ColourPreviewAnimation : public QObject {
    Q_OBJECT

  public:
    struct Sources {
        std::function<int()> ledMode;   // the LED mode last sent to the mouse
        std::function<int()> dpiLevel;  // the stage in memory, which the mouse may change
        std::function<void()> repaint;  // the preview changed
    };

    explicit ColourPreviewAnimation(Sources sources, QObject* parent = nullptr);

    // Takes the current stage and shows the first step at once; running already, nothing.
    void start();
    void stop() { timer_.stop(); }
    bool isRunning() const { return timer_.isActive(); }
    const skin::ColourPreview& preview() const { return preview_; }

  private:
    void step();

    Sources sources_;
    skin::ColourPreview preview_;
    QTimer timer_;
};

}  // namespace mdx::app
