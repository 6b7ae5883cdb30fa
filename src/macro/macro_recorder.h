#pragma once

// The recorder: turns the key presses and releases the key capture delivers into the steps of a
// user macro, with the pause before the next key as each step's delay.
//
// Keys arrive on the capture's own thread. Every call runs entirely inside the store's
// withSlots, including the panel state it writes (the editor's event lines, counters and
// recording flag), so none may be made from inside withSlots; the window's thread reads that
// state inside withSlots too.

#include <array>
#include <cstdint>
#include <optional>

#include "macro/key_capture.h"
#include "macro/macro_editor.h"

namespace mdx {

constexpr int kMaxRecordedSteps = 216;
constexpr int kMaxRecordedPresses = 108;
constexpr int kMaxHeldKeys = 9;
constexpr int kMaxStepDelayMs = 65535;

class MacroRecorder {
  public:
    explicit MacroRecorder(MacroEditor& editor) : editor_(editor) {}

    // Starts recording into user macro macroListSelection (0 when it is -1): the slot is
    // cleared but keeps its name, repeat off with count 1, the event list empties. False, and
    // nothing changes, when there are no macros.
    bool startRecording(int macroListSelection);
    // Stores the number of recorded steps as the macro's event count. False, and the
    // recording goes on, when there are no macros.
    bool stopRecording();
    // One key press or release (a HID usage) at the time the key moved. A held key's repeats,
    // steps past 216, presses past 108 and a tenth key held at once are not recorded, nor the
    // release of a key whose press was not.
    void recordKey(bool pressed, std::uint8_t usage, KeyTime time);

    // Only the window's thread starts and stops a recording, so it reads this without the lock.
    bool recording() const { return editor_.recording != 0; }
    // Written by each key: read inside the store's withSlots while keys may arrive.
    int recordSlot() const { return recordSlot_; }
    int recordedCount() const { return recordedCount_; }
    int heldKeyCount() const { return heldCount_; }

  private:
    struct KeyMove {
        bool pressed;
        std::uint8_t usage;
        bool operator==(const KeyMove&) const = default;
    };

    bool startUnderLock(MacroStore& store, int macroListSelection);
    bool storeStep(KeyMove move, KeyTime time);
    bool pressHeld(std::uint8_t usage);
    bool releaseHeld(std::uint8_t usage);
    // Milliseconds since the previous step, 0..65535.
    std::uint16_t elapsedSinceLastStep(KeyTime now);

    MacroEditor& editor_;
    int recordSlot_ = 0;
    int recordedCount_ = 0;
    std::array<std::uint8_t, kMaxHeldKeys> heldKeys_{};
    int heldCount_ = 0;
    // The last key move that passed the repeat filter; kept from one recording to the next.
    std::optional<KeyMove> lastMove_;
    std::optional<KeyTime> lastStamp_;
};

}  // namespace mdx
