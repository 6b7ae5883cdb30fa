#pragma once

// A fake service's own connection to a test's private bus: it connects, lets the fake add its
// objects and matches, owns the fake's name, and serves from a thread of its own until the
// object ends. The thread sleeps in poll() on the connection and on an eventfd that ends it or
// hands it work; nothing wakes it on a timer.

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace mdx::test {

class ServedBus {
  public:
    // Adds the fake's objects and matches to the connection; a negative result is an error
    // number as sd-bus returns them.
    using Setup = std::function<int(sd_bus*)>;

    // Serving once the name is owned; otherwise error() says which step failed and why.
    ServedBus(const std::string& address, const std::string& name, const Setup& setup = {}) {
        if (connect(address) && check("adding the objects", setup ? setup(bus_) : 0) && own(name)) {
            thread_ = std::thread([this] { serve(); });
        }
    }
    ~ServedBus() {
        if (thread_.joinable()) {
            {
                const std::lock_guard lock(mutex_);
                stopping_ = true;
            }
            wake();
            thread_.join();
        }
        sd_bus_flush_close_unref(bus_);
        ::close(wake_);
    }
    ServedBus(const ServedBus&) = delete;
    ServedBus& operator=(const ServedBus&) = delete;

    bool serving() const { return error_.empty(); }
    // Which call failed with which error, for the test's failure message.
    const std::string& error() const { return error_; }

    // Runs work on the serving thread, the only one that may use the connection once it
    // serves, and returns its result: how a fake sends a signal of its own.
    int run(const std::function<int(sd_bus*)>& work) {
        Task task{&work};
        std::unique_lock lock(mutex_);
        if (!thread_.joinable() || ended_) {
            return -ENOTCONN;
        }
        tasks_.push_back(&task);
        wake();
        done_.wait(lock, [&] { return task.done; });
        return task.result;
    }

  private:
    struct Task {
        const std::function<int(sd_bus*)>* work;
        int result = 0;
        bool done = false;
    };

    bool check(const std::string& step, int result) {
        if (result < 0) {
            error_ = step + ": " + std::strerror(-result);
        }
        return result >= 0;
    }

    bool connect(const std::string& address) {
        if (wake_ < 0) {
            return check("eventfd", -errno);
        }
        if (!check("sd_bus_new", sd_bus_new(&bus_)) ||
            !check("sd_bus_set_address(" + address + ")",
                   sd_bus_set_address(bus_, address.c_str())) ||
            !check("sd_bus_set_bus_client", sd_bus_set_bus_client(bus_, 1)) ||
            !check("sd_bus_start(" + address + ")", sd_bus_start(bus_))) {
            return false;
        }
        return true;
    }

    // With no flags the bus answers "exists" instead of queueing when another connection owns
    // the name, which sd-bus returns as -EEXIST: a fake never waits in line.
    bool own(const std::string& name) {
        const int result = sd_bus_request_name(bus_, name.c_str(), 0);
        return check("sd_bus_request_name(" + name + ")", result);
    }

    void wake() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
    }

    // Runs the work handed over; false once the object is ending.
    bool runTasks() {
        std::unique_lock lock(mutex_);
        while (!tasks_.empty()) {
            Task* task = tasks_.front();
            tasks_.pop_front();
            lock.unlock();
            const int result = (*task->work)(bus_);
            lock.lock();
            task->result = result;
            task->done = true;
            done_.notify_all();
        }
        return !stopping_;
    }

    // poll()'s timeout for the bus's next deadline (sd-bus gives it on CLOCK_MONOTONIC).
    int pollTimeout() {
        std::uint64_t deadline = 0;
        if (sd_bus_get_timeout(bus_, &deadline) < 0 || deadline == UINT64_MAX) {
            return -1;
        }
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const std::uint64_t nowUs = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 +
                                    static_cast<std::uint64_t>(now.tv_nsec) / 1'000;
        return deadline <= nowUs ? 0 : static_cast<int>((deadline - nowUs + 999) / 1'000);
    }

    void serve() {
        for (;;) {
            const int processed = sd_bus_process(bus_, nullptr);
            if (processed > 0) {
                continue;
            }
            if (processed < 0 || !runTasks()) {
                break;
            }
            const int events = sd_bus_get_events(bus_);
            pollfd fds[2] = {{sd_bus_get_fd(bus_), static_cast<short>(events < 0 ? 0 : events), 0},
                             {wake_, POLLIN, 0}};
            if (::poll(fds, 2, pollTimeout()) < 0 && errno != EINTR) {
                break;
            }
            if ((fds[1].revents & POLLIN) != 0) {
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t got = ::read(wake_, &count, sizeof count);
            }
        }
        // Work handed over after the connection was lost fails instead of waiting forever.
        const std::lock_guard lock(mutex_);
        ended_ = true;
        for (Task* task : tasks_) {
            task->result = -ENOTCONN;
            task->done = true;
        }
        tasks_.clear();
        done_.notify_all();
    }

    sd_bus* bus_ = nullptr;
    const int wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::string error_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable done_;
    std::deque<Task*> tasks_;
    bool stopping_ = false;
    bool ended_ = false;
};

}  // namespace mdx::test
