#pragma once

// The X11 capture: an active grab of the keyboard on the root window, held only while keys are
// caught. A thread of its own blocks on the display connection and on a wake-up descriptor; the
// grab goes when stop() returns, with the connection on any error, and with the process (the X
// server releases it).

#include <atomic>
#include <string>
#include <thread>

#include "base/unique_fd.h"
#include "macro/key_capture.h"

struct xcb_connection_t;

namespace mdx {

class X11KeyCapture final : public KeyCapture {
  public:
    // display: as in $DISPLAY; empty takes $DISPLAY.
    explicit X11KeyCapture(std::string display = {}) : display_(std::move(display)) {}
    ~X11KeyCapture() override;
    X11KeyCapture(const X11KeyCapture&) = delete;
    X11KeyCapture& operator=(const X11KeyCapture&) = delete;

    CaptureScope scope() const override { return CaptureScope::Global; }
    Status start(KeyHandler onKey, CaptureLostHandler onLost = {}) override;
    void stop() override;

  private:
    void run();
    void closeConnection();

    std::string display_;
    xcb_connection_t* connection_ = nullptr;
    UniqueFd wakeFd_;
    std::thread thread_;
    KeyHandler onKey_;
    CaptureLostHandler onLost_;
};

}  // namespace mdx
