#include "macro/recording_session.h"

#include <utility>

namespace mdx {

RecordingSession::RecordingSession(MacroEditor& editor, KeyCapture& capture,
                                   CaptureLostHandler onLost)
    : editor_(editor), recorder_(editor), capture_(capture), onLost_(std::move(onLost)) {}

RecordingSession::~RecordingSession() {
    capture_.stop();
}

Status RecordingSession::start(int macroListSelection) {
    if (recorder_.recording()) {
        return {};
    }
    if (editor_.store().userMacroCount <= 0) {
        return Status::error("there is no macro to record into");
    }
    // The capture first: keys that arrive before the recorder starts are dropped by it, and a
    // refused grab leaves the macro untouched.
    Status caught =
        capture_.start([this](bool pressed, std::uint8_t usage,
                              KeyTime time) { recorder_.recordKey(pressed, usage, time); },
                       onLost_);
    if (!caught) {
        return caught;
    }
    if (!recorder_.startRecording(macroListSelection)) {
        capture_.stop();
        return Status::error("there is no macro to record into");
    }
    return {};
}

bool RecordingSession::stop() {
    // The capture's thread takes the store's lock for each key: release the keyboard before
    // the recorder takes the lock, and never stop the capture while holding it.
    capture_.stop();
    if (!recorder_.recording()) {
        return true;
    }
    return recorder_.stopRecording();
}

}  // namespace mdx
