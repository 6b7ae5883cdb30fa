/*
 * Lets a thread wait for the ticks of a fixed interval until it is told to stop. wait() polls a
 * periodic timer and an event descriptor together, and stop() wakes it by writing to the latter.
 */
#include "desktop/scan_timer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "base/unique_fd.h"

namespace mdx {

namespace {

class TimerfdScanTimer final : public ScanTimer {
  public:
    explicit TimerfdScanTimer(std::chrono::milliseconds interval) {
        // 1500 ms becomes 1 s and 500000000 ns, as the nanosecond field must stay below one
        // billion.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(interval);
        const auto nanoseconds =
            std::chrono::duration_cast<std::chrono::nanoseconds>(interval - seconds);
        const timespec period{static_cast<time_t>(seconds.count()),
                              static_cast<long>(nanoseconds.count())};
        const itimerspec everyPeriod{period, period};
        ::timerfd_settime(timer_.get(), 0, &everyPeriod, nullptr);
    }

    bool wait() override {
        for (;;) {
            pollfd fds[2] = {{timer_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            // Checked before the timer, so a stop wins over a tick that came at the same time.
            if (fds[1].revents != 0) {
                return false;
            }
            // Ticks missed meanwhile arrive as one count, so they cause a single return.
            std::uint64_t expirations = 0;
            if (::read(timer_.get(), &expirations, sizeof(expirations)) ==
                static_cast<ssize_t>(sizeof(expirations))) {
                return true;
            }
        }
    }

    void stop() override {
        // The event counter is never read back, so it stays readable and every later wait()
        // returns false too.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(stop_.get(), &one, sizeof(one));
    }

  private:
    UniqueFd timer_{::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)};
    UniqueFd stop_{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
};

}  // namespace

std::unique_ptr<ScanTimer> makeScanTimer(std::chrono::milliseconds interval) {
    return std::make_unique<TimerfdScanTimer>(interval);
}

}  // namespace mdx
