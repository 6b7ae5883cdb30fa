#pragma once

// Follows a report log while a program appends to it, and tells when each feature report
// landed: a benchmark can then time a call up to the moment the mouse had its last report,
// whatever the program does after it.

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace mdx::bench {

class ReportLogFollower {
  public:
    using Clock = std::chrono::steady_clock;

    // The log must exist; reports already in it are not counted.
    explicit ReportLogFollower(const std::filesystem::path& log)
        : notify_(::inotify_init1(IN_CLOEXEC)), stop_(::eventfd(0, EFD_CLOEXEC)) {
        ok_ =
            notify_ >= 0 && stop_ >= 0 && ::inotify_add_watch(notify_, log.c_str(), IN_MODIFY) >= 0;
        in_.open(log, std::ios::binary);
        in_.seekg(0, std::ios::end);
        ok_ = ok_ && in_.good();
        if (ok_) {
            thread_ = std::thread([this] { follow(); });
        }
    }
    ~ReportLogFollower() {
        const std::uint64_t one = 1;
        if (thread_.joinable() && ::write(stop_, &one, sizeof one) == sizeof one) {
            thread_.join();
        }
        for (const int fd : {notify_, stop_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    ReportLogFollower(const ReportLogFollower&) = delete;
    ReportLogFollower& operator=(const ReportLogFollower&) = delete;

    bool ok() const { return ok_; }

    // Feature reports seen so far.
    std::size_t count() {
        std::lock_guard lock(mutex_);
        return landed_.size();
    }

    // When the n-th feature report (counted from 1) was seen; waits for it up to a few seconds,
    // and gives nothing when it does not come.
    std::optional<Clock::time_point> landed(std::size_t n) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(5),
                               [&] { return landed_.size() >= n; })) {
            return std::nullopt;
        }
        return landed_[n - 1];
    }

  private:
    void follow() {
        pollfd fds[2] = {{notify_, POLLIN, 0}, {stop_, POLLIN, 0}};
        char events[4096];
        while (::poll(fds, 2, -1) > 0 && (fds[1].revents & POLLIN) == 0) {
            if (::read(notify_, events, sizeof events) <= 0) {
                return;
            }
            readNewLines();
        }
    }

    // Whole lines only: a line the program is still writing is read at the next change.
    void readNewLines() {
        in_.clear();
        for (std::string line; std::getline(in_, line);) {
            if (in_.eof()) {
                partial_ += line;
                break;
            }
            line = partial_ + line;
            partial_.clear();
            if (line.find("\"feature\"") != std::string::npos) {
                std::lock_guard lock(mutex_);
                landed_.push_back(Clock::now());
                changed_.notify_all();
            }
        }
    }

    int notify_;
    int stop_;
    bool ok_ = false;
    std::ifstream in_;
    std::string partial_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Clock::time_point> landed_;
    std::thread thread_;
};

}  // namespace mdx::bench
