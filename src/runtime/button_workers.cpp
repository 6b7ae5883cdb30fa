/*
 * Runs two identical threads that pass the right to read the transport between them. Each loops
 * through waiting for its turn, reading until a report starts an action, and carrying that action
 * out. The turn is held in reading_, guarded by turnLock_ with transport_ and gone_; turnChanged_
 * signals changes to it.
 */
#include "runtime/button_workers.h"

#include "system/realtime_scheduling.h"

namespace mdx {

void ButtonWorkers::start() {
    {
        // A restart after the mouse was removed waits for the next attach.
        std::lock_guard lock(turnLock_);
        transport_ = nullptr;
        reading_ = false;
        gone_ = false;
    }
    for (std::jthread& thread : threads_) {
        thread = std::jthread([this](std::stop_token stop) { run(stop); });
    }
}

void ButtonWorkers::attach(Transport& transport) {
    {
        std::lock_guard lock(turnLock_);
        transport_ = &transport;
    }
    turnChanged_.notify_all();
}

void ButtonWorkers::stop() {
    for (std::jthread& thread : threads_) {
        // Both are asked to stop before either is joined, so they wind down at the same time.
        thread.request_stop();
    }
    for (std::jthread& thread : threads_) {
        // False for a thread never started or already joined, which makes a second stop()
        // harmless.
        if (thread.joinable()) {
            thread.join();
        }
    }
}

void ButtonWorkers::run(std::stop_token stop) {
    // Either worker may play a macro; both are real-time for the life of the thread.
    RealtimeScheduling::process().makeCurrentThreadRealtime();
    std::vector<std::uint8_t> report;
    while (Transport* transport = takeTurnToRead(stop)) {
        bool myTurn = true;
        const std::function<void()> handOverReading = [&] {
            passTurnToRead();
            // Ends the inner loop after this action, so the worker queues for a new turn instead
            // of reading alongside the other one.
            myTurn = false;
        };
        while (myTurn) {
            if (!readUntilActionStarts(*transport, report, stop)) {
                // reading_ stays true here; the other worker leaves through the stop or gone_, and
                // start() clears the flag.
                return;
            }
            executor_.runAction(stop, handOverReading);
            state_.finishAction();
        }
    }
}

Transport* ButtonWorkers::takeTurnToRead(std::stop_token stop) {
    std::unique_lock lock(turnLock_);
    turnChanged_.wait(lock, stop, [this] { return gone_ || (transport_ != nullptr && !reading_); });
    // Checked again because the wait also ends on a stop, and a turn may be free at that moment.
    if (stop.stop_requested() || gone_) {
        return nullptr;
    }
    reading_ = true;
    return transport_;
}

void ButtonWorkers::passTurnToRead() {
    {
        std::lock_guard lock(turnLock_);
        reading_ = false;
    }
    // One is enough: the caller is not waiting, so only the other worker can be.
    turnChanged_.notify_one();
}

bool ButtonWorkers::readUntilActionStarts(Transport& transport, std::vector<std::uint8_t>& report,
                                          std::stop_token stop) {
    // A stop requested earlier runs the callback at once, and leaving the function unregisters it.
    std::stop_callback wakeReadOnStop(stop, [&transport] { transport.wake(); });
    while (!stop.stop_requested()) {
        switch (transport.readInputReport(report)) {
            case ReadResult::Report:
                if (reader_.handleReport(report) == ReaderEffect::StartAction) {
                    return true;
                }
                break;
            case ReadResult::Woken:
                // The loop condition then decides whether the wake meant a stop.
                break;
            case ReadResult::Gone:
                // The transport reports the removal through its own callback.
                markGone();
                return false;
        }
    }
    return false;
}

void ButtonWorkers::markGone() {
    {
        std::lock_guard lock(turnLock_);
        gone_ = true;
    }
    turnChanged_.notify_all();
}

}  // namespace mdx
