#include "macro/macro_recorder.h"

#include <algorithm>
#include <chrono>

#include "macro/key_codes.h"

namespace mdx {

namespace {

bool isPress(unsigned message) {
    return message == kKeyDownMessage || message == kSysKeyDownMessage;
}

}  // namespace

int systemTimeOfDayMs() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto sinceMidnight = now - floor<days>(now);
    return static_cast<int>(duration_cast<milliseconds>(sinceMidnight).count());
}

bool MacroRecorder::startRecording(int macroListSelection) {
    MacroStore& store = editor_.store();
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
    {
        std::lock_guard lock(store.slotLock);
        MacroSlot& slot = store.userMacros[index];
        const std::u16string name = slotName(slot);
        slot = store.userMacros[kUserSlotCount - 1];
        setSlotName(slot, name);
        slot.repeatEnabled = 0;
        slot.repeatCount = 1;
    }
    store.currentMacro = index;
    editor_.repeatFieldText = "1";
    editor_.repeatFieldEnabled = false;
    editor_.eventLines.clear();
    editor_.eventListSelection = -1;
    return true;
}

bool MacroRecorder::stopRecording() {
    MacroStore& store = editor_.store();
    if (store.userMacroCount <= 0) {
        return false;
    }
    editor_.recording = 0;
    std::lock_guard lock(store.slotLock);
    store.userMacros[recordSlot_].eventCount = static_cast<std::uint8_t>(recordedCount_);
    return true;
}

bool MacroRecorder::pressHeld(unsigned virtualKey) {
    if (heldCount_ == kMaxHeldKeys) {
        return false;
    }
    heldKeys_[heldCount_++] = static_cast<std::uint8_t>(virtualKey);
    return true;
}

bool MacroRecorder::releaseHeld(unsigned virtualKey) {
    const auto held = heldKeys_.begin() + heldCount_;
    const auto found = std::find(heldKeys_.begin(), held, static_cast<std::uint8_t>(virtualKey));
    if (found == held) {
        return false;
    }
    std::copy(found + 1, held, found);
    heldKeys_[--heldCount_] = 0;
    return true;
}

void MacroRecorder::recordKeyMessage(unsigned message, unsigned virtualKey) {
    if (editor_.recording == 0) {
        return;
    }
    virtualKey &= 0xFF;
    const bool repeat = message == lastMessage_ && virtualKey == lastKey_;
    if (!repeat && recordedCount_ < kMaxRecordedSteps) {
        if (isPress(message) && editor_.keyDownCount >= kMaxRecordedPresses) {
            return;
        }
        if (!storeStep(message, virtualKey)) {
            return;
        }
    }
    lastMessage_ = message;
    lastKey_ = virtualKey;
}

bool MacroRecorder::storeStep(unsigned message, unsigned virtualKey) {
    MacroStore& store = editor_.store();
    MacroSlot& slot = store.userMacros[recordSlot_];
    const int n = recordedCount_;
    {
        std::lock_guard lock(store.slotLock);
        // The code is written before the press or release is accepted; a refused step leaves
        // it past the recorded steps, where the next step overwrites it.
        slot.steps[n].code = virtualKeyToUsage(virtualKey);
        if (isPress(message)) {
            if (!pressHeld(virtualKey)) {
                return false;
            }
            slot.steps[n].action = kActionPress;
        } else {
            if (!releaseHeld(virtualKey)) {
                return false;
            }
            slot.steps[n].action = kActionRelease;
        }
        const int elapsed = elapsedSinceLastStep();
        // The first step's pause is set when the second arrives; the last one keeps 30 ms.
        if (n > 0) {
            slot.delays[n - 1] = static_cast<std::uint16_t>(elapsed);
            slot.delays[n] = kDefaultDelayMs;
        }
    }
    editor_.appendEventLines(recordSlot_, n);
    recordedCount_ = n + 1;
    return true;
}

int MacroRecorder::elapsedSinceLastStep() {
    const int now = clock_();
    int elapsed = now - lastStamp_;
    lastStamp_ = now;
    if (elapsed < 0) {
        elapsed += kMillisecondsPerDay;
    }
    return std::min(elapsed, 65535);
}

}  // namespace mdx
