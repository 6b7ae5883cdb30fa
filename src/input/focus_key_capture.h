#pragma once

// The capture where no program may catch the whole keyboard (Wayland): the window hands over
// the keys it receives while it has the focus.

#include <mutex>

#include "macro/key_capture.h"

namespace mdx {

class FocusKeyCapture final : public KeyCapture {
  public:
    CaptureScope scope() const override { return CaptureScope::FocusOnly; }
    Status start(KeyHandler onKey, CaptureLostHandler onLost = {}) override;
    void stop() override;
    void feedKey(bool pressed, unsigned x11Keycode, KeyTime time) override;

  private:
    std::mutex lock_;
    KeyHandler onKey_;
};

}  // namespace mdx
