#pragma once

// The recorder: turns the key presses and releases the desktop key capture delivers into the
// steps of a user macro, with the pause before the next key as each step's delay.

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

#include "macro/macro_editor.h"

namespace mdx {

// Keyboard message numbers as the capture delivers them.
constexpr unsigned kKeyDownMessage = 0x100;
constexpr unsigned kKeyUpMessage = 0x101;
constexpr unsigned kSysKeyDownMessage = 0x104;
constexpr unsigned kSysKeyUpMessage = 0x105;

constexpr int kMaxRecordedSteps = 216;
constexpr int kMaxRecordedPresses = 108;
constexpr int kMaxHeldKeys = 9;
constexpr int kMillisecondsPerDay = 86'400'000;

// Milliseconds since midnight UTC.
using TimeOfDayClock = std::function<int()>;
int systemTimeOfDayMs();

class MacroRecorder {
  public:
    explicit MacroRecorder(MacroEditor& editor, TimeOfDayClock clock = systemTimeOfDayMs)
        : editor_(editor), clock_(std::move(clock)) {}

    // Starts recording into user macro macroListSelection (0 when it is -1): the slot is
    // cleared but keeps its name, repeat off with count 1, the event list empties. False, and
    // nothing changes, when there are no macros.
    bool startRecording(int macroListSelection);
    // Stores the number of recorded steps as the macro's event count. False, and the
    // recording goes on, when there are no macros.
    bool stopRecording();
    // One captured key message while recording. A held key's repeats, steps past 216, presses
    // past 108 and a tenth key held at once are not recorded, nor the release of a key whose
    // press was not.
    void recordKeyMessage(unsigned message, unsigned virtualKey);
    // Milliseconds since the previous call, across midnight, at most 65535.
    int elapsedSinceLastStep();

    bool recording() const { return editor_.recording != 0; }
    int recordSlot() const { return recordSlot_; }
    int recordedCount() const { return recordedCount_; }
    int heldKeyCount() const { return heldCount_; }

  private:
    bool storeStep(unsigned message, unsigned virtualKey);
    bool pressHeld(unsigned virtualKey);
    bool releaseHeld(unsigned virtualKey);

    MacroEditor& editor_;
    TimeOfDayClock clock_;
    int recordSlot_ = 0;
    int recordedCount_ = 0;
    std::array<std::uint8_t, kMaxHeldKeys> heldKeys_{};
    int heldCount_ = 0;
    unsigned lastMessage_ = 0;
    unsigned lastKey_ = 0;
    int lastStamp_ = 0;
};

}  // namespace mdx
