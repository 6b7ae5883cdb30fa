#pragma once

// ActionState: what the device event reader, the action executor, applyProfile and the start
// sequence tell each other. Every field is an atomic that one thread writes and another reads.

#include <array>
#include <atomic>
#include <cstdint>

#include "profile/mouse_profile.h"

namespace mdx {

struct ActionState {
    // 1 while the executor works on a press.
    std::atomic<int> executorBusy = 0;
    // Byte 1 of the input report that started the current action (0xF1-0xFF).
    std::atomic<std::uint8_t> pressedCode = 0;
    // Byte 2 of that report, kept with the code: the reader's buffer is overwritten by the
    // next report (a quick release) before the executor may have read it.
    std::atomic<std::uint8_t> pressedValue = 0;
    // The running action ends after its current pass.
    std::atomic<int> stopRequested = 0;
    // Per button in buttonFunction order: the mouse switches DPI / report rate itself and the
    // executor follows it. Written by applyProfile.
    std::array<std::atomic<int>, kButtonCount> dpiButton{};
    std::array<std::atomic<int>, kButtonCount> pollingButton{};

    // Start sequence: no action running, none to stop.
    void reset() {
        stopRequested.store(0);
        executorBusy.store(0);
    }

    // Reader: starts an action for a press. The code and byte 2 are stored before
    // executorBusy, so whoever reads executorBusy first never sees a stale code. A stop left
    // over from the previous action is dropped.
    void publishPress(std::uint8_t code, std::uint8_t value) {
        stopRequested.store(0);
        pressedCode.store(code);
        pressedValue.store(value);
        executorBusy.store(1);
    }

    // Executor: the action is over.
    void finishAction() {
        stopRequested.store(0);
        executorBusy.store(0);
    }
};

}  // namespace mdx
