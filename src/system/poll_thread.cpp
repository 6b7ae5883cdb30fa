/*
 * Runs a poll() loop on its own thread and passes ready descriptors to the owner's handler.
 * start() stores the callbacks and launches run(), which lets prepare_ adjust the wait before each
 * poll(). stop() writes to an eventfd included in every wait, so a blocked poll() returns.
 */
#include "system/poll_thread.h"

#include <sys/eventfd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace mdx {

Status PollThread::start(Wait wait, OnReady onReady, Prepare prepare) {
    stopFd_.reset(::eventfd(0, EFD_CLOEXEC));
    if (!stopFd_.valid()) {
        return Status::error(std::string("eventfd: ") + std::strerror(errno));
    }
    wait_ = std::move(wait);
    onReady_ = std::move(onReady);
    prepare_ = std::move(prepare);
    // Holds run() at its first line until thread_ is assigned, because an early handler may call
    // stop(), which reads thread_.
    std::lock_guard stored(starting_);
    thread_ = std::thread([this] { run(); });
    return {};
}

void PollThread::stop() {
    if (!thread_.joinable()) {
        return;
    }
    ::eventfd_write(stopFd_.get(), 1);
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

void PollThread::run() {
    { std::lock_guard stored(starting_); }
    std::vector<pollfd> fds;
    for (;;) {
        if (prepare_ && prepare_(wait_) == Next::Finish) {
            return;
        }
        fds.assign(wait_.fds.begin(), wait_.fds.end());
        fds.push_back({stopFd_.get(), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), wait_.timeoutMs) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Tested before the handlers run, so a stop drops whatever else became ready in this
        // round.
        if (fds.back().revents != 0) {
            return;
        }
        for (std::size_t i = 0; i + 1 < fds.size(); ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            switch (onReady_(fds[i])) {
                case Next::Continue:
                    break;
                case Next::Forget:
                    // poll() skips negative descriptors; keeping the entry leaves the indexes of
                    // fds and wait_.fds aligned.
                    wait_.fds[i].fd = -1;
                    break;
                case Next::Finish:
                    return;
            }
        }
    }
}

}  // namespace mdx
