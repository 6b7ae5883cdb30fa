#pragma once

// A thread that waits in poll() on the descriptors its owner names and on a stop eventfd of its
// own, and hands every ready descriptor to the owner. It blocks until something happens: a
// timeout only bounds a wait the owner asks for.

#include <poll.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/status.h"
#include "base/unique_fd.h"

namespace mdx {

class PollThread {
  public:
    enum class Next : std::uint8_t {
        Continue,  // keep waiting
        Forget,    // stop waiting for this descriptor (one that only reports an error now)
        Finish,    // end the thread; it touches nothing of the PollThread once told so
    };

    // What the next wait is for: descriptors and their events (a negative fd is left out), and
    // at most how many milliseconds it lasts (-1: until something happens).
    struct Wait {
        std::vector<pollfd> fds;
        int timeoutMs = -1;
    };

    // Runs on the thread before every wait and may change it: peers that come and go, a bus
    // that wants other events. Finish ends the thread.
    using Prepare = std::function<Next(Wait&)>;
    // Runs on the thread for each descriptor poll() marked, in the order of Wait::fds.
    using OnReady = std::function<Next(const pollfd& ready)>;

    PollThread() = default;
    ~PollThread() { stop(); }
    PollThread(const PollThread&) = delete;
    PollThread& operator=(const PollThread&) = delete;

    // Starts the thread, once; fails when its stop eventfd cannot be made. The thread also ends
    // when poll() fails for another reason than a signal.
    Status start(Wait wait, OnReady onReady, Prepare prepare = nullptr);
    // Wakes the thread and waits for it to end; nothing when it is not running. From a handler
    // on the thread (one that destroys the owner) it lets the thread go instead, and that
    // handler must return Finish.
    void stop();

  private:
    void run();

    UniqueFd stopFd_;
    Wait wait_;  // only the thread uses it once started
    OnReady onReady_;
    Prepare prepare_;
    // Held by start() until thread_ is stored: a handler's stop() on the new thread reads it.
    std::mutex starting_;
    std::thread thread_;
};

}  // namespace mdx
