/*
 * Records key moves into one user slot between a start and a stop. A move passes the repeat
 * filter, then the step and press limits, and last the list of held keys before it counts as a
 * step. While recording, the number of steps lives in recordedCount_; the slot gets its event
 * count only at the stop. The private helpers expect the caller to be inside withSlots and do not
 * enter it themselves.
 */
#include "macro/macro_recorder.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "macro/key_codes.h"

namespace mdx {

bool MacroRecorder::startRecording(int macroListSelection) {
    MacroStore& store = editor_.store();
    return store.withSlots([&] { return startUnderLock(store, macroListSelection); });
}

bool MacroRecorder::startUnderLock(MacroStore& store, int macroListSelection) {
    if (store.userMacroCount <= 0) {
        return false;
    }
    const int index = std::clamp(macroListSelection, 0, kMaxUserMacros - 1);
    editor_.recording = 1;
    heldKeys_.fill(0);
    heldCount_ = 0;
    recordSlot_ = index;
    editor_.keyUpCount = 0;
    editor_.keyDownCount = 0;
    recordedCount_ = 0;
    MacroSlot& slot = store.userMacros[index];
    // The name is saved first because the next assignment overwrites the whole slot, name
    // included.
    const std::u16string name = slotName(slot);
    // The last user slot serves as the template for a cleared macro; the name and the repeat
    // settings have to be set after this copy.
    slot = store.userMacros[kUserSlotCount - 1];
    setSlotName(slot, name);
    slot.repeatEnabled = 0;
    slot.repeatCount = 1;
    store.currentMacro = index;
    editor_.repeatFieldText = "1";
    editor_.repeatFieldEnabled = false;
    editor_.eventLines.clear();
    editor_.eventListSelection = -1;
    return true;
}

bool MacroRecorder::stopRecording() {
    MacroStore& store = editor_.store();
    return store.withSlots([&] {
        if (store.userMacroCount <= 0) {
            return false;
        }
        editor_.recording = 0;
        // recordedCount_ stops at 216, so it fits the byte.
        store.userMacros[recordSlot_].eventCount = static_cast<std::uint8_t>(recordedCount_);
        return true;
    });
}

bool MacroRecorder::pressHeld(std::uint8_t usage) {
    if (heldCount_ == kMaxHeldKeys) {
        return false;
    }
    heldKeys_[heldCount_++] = usage;
    return true;
}

bool MacroRecorder::releaseHeld(std::uint8_t usage) {
    const auto held = heldKeys_.begin() + heldCount_;
    const auto found = std::find(heldKeys_.begin(), held, usage);
    if (found == held) {
        return false;
    }
    // Closes the gap so that the held keys stay the first heldCount_ entries: releasing 5 from 4,
    // 5, 6 leaves 4, 6, 0.
    std::copy(found + 1, held, found);
    heldKeys_[--heldCount_] = 0;
    return true;
}

void MacroRecorder::recordKey(bool pressed, std::uint8_t usage, KeyTime time) {
    editor_.store().withSlots([&] {
        if (editor_.recording == 0) {
            return;
        }
        const KeyMove move{pressed, usage};
        // Only the move directly before is compared, so a press, its release and the same press
        // again are three separate steps.
        const bool repeat = lastMove_ == move;
        // A move past the step limit is dropped but still becomes lastMove_; a move refused inside
        // this block leaves lastMove_ unchanged.
        if (!repeat && recordedCount_ < kMaxRecordedSteps) {
            if (pressed && editor_.keyDownCount >= kMaxRecordedPresses) {
                return;
            }
            if (!storeStep(move, time)) {
                return;
            }
        }
        lastMove_ = move;
    });
}

bool MacroRecorder::storeStep(KeyMove move, KeyTime time) {
    MacroSlot& slot = editor_.store().userMacros[recordSlot_];
    const int n = recordedCount_;
    // The code is written before the press or release is accepted; a refused step leaves it
    // past the recorded steps, where the next step overwrites it.
    slot.steps[n].code = move.usage;
    if (move.pressed) {
        if (!pressHeld(move.usage)) {
            return false;
        }
        slot.steps[n].action = kActionPress;
    } else {
        // Refuses the release of a key that was already down when recording began, so the macro
        // never releases a key it has not pressed.
        if (!releaseHeld(move.usage)) {
            return false;
        }
        slot.steps[n].action = kActionRelease;
    }
    // Called for the first step too, to set the stamp. That first value may reach back into an
    // earlier recording and is not used, since n is 0.
    const std::uint16_t elapsed = elapsedSinceLastStep(time);
    // The first step's pause is set when the second arrives; the last one keeps 30 ms.
    if (n > 0) {
        // The pause belongs to the step before: a press at 0 ms and its release at 120 ms give
        // step 0 a delay of 120.
        slot.delays[n - 1] = elapsed;
        slot.delays[n] = kDefaultDelayMs;
    }
    editor_.appendEventLines(recordSlot_, n);
    recordedCount_ = n + 1;
    return true;
}

std::uint16_t MacroRecorder::elapsedSinceLastStep(KeyTime now) {
    using std::chrono::milliseconds;
    const milliseconds elapsed =
        lastStamp_ ? std::chrono::duration_cast<milliseconds>(now - *lastStamp_) : milliseconds(0);
    lastStamp_ = now;
    // A time before the last stamp gives 0, and a pause of two minutes, 120000 ms, is kept as
    // 65535.
    return static_cast<std::uint16_t>(
        std::clamp<milliseconds::rep>(elapsed.count(), 0, kMaxStepDelayMs));
}

}  // namespace mdx
