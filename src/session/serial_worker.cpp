/*
 * Runs posted jobs on one thread, started by the first post. One condition variable signals both
 * new work and finished jobs, so notify_all is used to reach the serving thread and waitIdle
 * callers alike.
 */
#include "session/serial_worker.h"

namespace mdx {

SerialWorker::~SerialWorker() {
    {
        std::lock_guard lock(queueLock_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void SerialWorker::post(std::function<void()> job) {
    {
        std::lock_guard lock(queueLock_);
        jobs_.push_back(std::move(job));
        if (!thread_.joinable()) {
            thread_ = std::thread([this] { serve(); });
        }
    }
    changed_.notify_all();
}

// Never returns when called from a job, since running_ stays true until that job ends.
void SerialWorker::waitIdle() {
    std::unique_lock lock(queueLock_);
    changed_.wait(lock, [this] { return jobs_.empty() && !running_; });
}

void SerialWorker::serve() {
    std::unique_lock lock(queueLock_);
    for (;;) {
        changed_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
        // Empty here means stopping_ is set, so queued jobs run before the thread ends.
        if (jobs_.empty()) {
            return;
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        // Unlocked so that others, and the job itself, can post while it runs.
        lock.unlock();
        job();
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
}

}  // namespace mdx
