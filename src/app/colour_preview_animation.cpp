/*
 * Drives the colour preview with a self-renewing timer: each step advances the preview, requests a
 * repaint and arms the timer with the delay that step returned, until stop() breaks the chain.
 */
#include "app/colour_preview_animation.h"

namespace mdx::app {

ColourPreviewAnimation::ColourPreviewAnimation(Sources sources, QObject* parent)
    : QObject(parent), sources_(std::move(sources)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ColourPreviewAnimation::step);
}

void ColourPreviewAnimation::start() {
    if (isRunning()) {
        return;
    }
    preview_ = skin::startColourPreview(preview_, sources_.dpiLevel());
    step();
}

void ColourPreviewAnimation::step() {
    const auto delay = skin::stepColourPreview(preview_, sources_.ledMode(), sources_.dpiLevel());
    sources_.repaint();
    timer_.start(delay);
}

}  // namespace mdx::app
