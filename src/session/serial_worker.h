#pragma once

// A thread that runs posted jobs one after another, in the order they were posted. The window
// posts applies here so that it keeps painting while config.ini is replaced and the desktop
// settings are written; a second apply waits behind the first instead of interleaving with it.
// The thread starts with the first job and sleeps on a condition variable when there is none.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace mdx {

class SerialWorker {
  public:
    SerialWorker() = default;
    // Runs the jobs still queued, then joins the thread.
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void post(std::function<void()> job);
    // Returns once every job posted before the call has run.
    void waitIdle();

  private:
    void serve();

    std::mutex queueLock_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;  // a job is being run right now
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace mdx
