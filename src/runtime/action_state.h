#pragma once

// ActionState: what the device event reader, the action executor, ApplyProfile and the start
// sequence tell each other. Every field is an atomic that one thread writes and another reads;
// the one lock here only guards the executor's sleep, so a press wakes it without polling.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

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
    // executor follows it. Written by ApplyProfile.
    std::array<std::atomic<int>, kButtonCount> dpiButton{};
    std::array<std::atomic<int>, kButtonCount> pollingButton{};

    // Start sequence: no action running, none to stop.
    void reset() {
        stopRequested.store(0);
        executorBusy.store(0);
    }

    // Reader: hands a press to the executor. The code and byte 2 are stored before
    // executorBusy, so the executor, which reads executorBusy first, never sees a stale code.
    // A stop left over from the previous action is dropped.
    void publishPress(std::uint8_t code, std::uint8_t value) {
        stopRequested.store(0);
        pressedCode.store(code);
        pressedValue.store(value);
        executorBusy.store(1);
        {
            // Taking the lock orders this store against a waiter that is between its check
            // and its sleep, so the wakeup cannot be lost.
            std::lock_guard lock(wakeLock_);
        }
        pressArrived_.notify_one();
    }

    // Executor: the action is over.
    void finishAction() {
        stopRequested.store(0);
        executorBusy.store(0);
    }

    // Executor: sleeps until a press is published or stop is requested. False on stop.
    bool waitForPress(std::stop_token stop) {
        std::unique_lock lock(wakeLock_);
        return pressArrived_.wait(lock, stop, [this] { return executorBusy.load() == 1; });
    }

  private:
    std::mutex wakeLock_;
    std::condition_variable_any pressArrived_;
};

}  // namespace mdx
