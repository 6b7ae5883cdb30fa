#pragma once

// A recording from the record button to its stop: the key capture and the recorder start and
// stop together, so the keyboard is caught exactly while a recording runs. The window calls
// stop() also when it hides and in the exit sequence; stopping twice is harmless.

#include <functional>
#include <string>

#include "base/status.h"
#include "macro/key_capture.h"
#include "macro/macro_recorder.h"

namespace mdx {

class RecordingSession {
  public:
    // onLost: the capture ended by itself (the display went away), from the capture's thread;
    // the window should call stop() on its own thread.
    RecordingSession(MacroEditor& editor, KeyCapture& capture, CaptureLostHandler onLost = {});
    ~RecordingSession();
    RecordingSession(const RecordingSession&) = delete;
    RecordingSession& operator=(const RecordingSession&) = delete;

    // Starts recording into the macro selected in the macro list (-1: none, macro 0) and
    // catches the keyboard. Nothing changes when there is no macro or the keyboard cannot be
    // caught (the error says why).
    Status start(int macroListSelection);
    // Releases the keyboard, then ends the recording, storing its step count. False when the
    // recording goes on because the macro list is empty.
    bool stop();

    bool recording() const { return recorder_.recording(); }
    CaptureScope scope() const { return capture_.scope(); }
    // Keys the window received; the focus-only capture records them.
    void feedKey(bool pressed, unsigned x11Keycode, KeyTime time) {
        capture_.feedKey(pressed, x11Keycode, time);
    }
    const MacroRecorder& recorder() const { return recorder_; }

  private:
    MacroEditor& editor_;
    MacroRecorder recorder_;
    KeyCapture& capture_;
    CaptureLostHandler onLost_;
};

}  // namespace mdx
