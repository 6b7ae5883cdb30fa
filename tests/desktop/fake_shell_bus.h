#pragma once

// A bus name served from a thread of its own until the object ends: the ground of the fake
// KWin scripting and GNOME Shell objects of the focus source tests.

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace mdx::test {

class FakeBusName {
  public:
    // setup adds the objects (on this thread, before serving starts).
    FakeBusName(const std::string& address, const char* name,
                const std::function<void(sd_bus*)>& setup) {
        sd_bus_new(&bus_);
        sd_bus_set_address(bus_, address.c_str());
        sd_bus_set_bus_client(bus_, 1);
        if (sd_bus_start(bus_) < 0 || sd_bus_request_name(bus_, name, 0) < 0) {
            return;
        }
        setup(bus_);
        serving_ = true;
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeBusName() {
        if (thread_.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(stop_, &one, sizeof(one));
            thread_.join();
        }
        sd_bus_flush_close_unref(bus_);
        ::close(stop_);
    }
    FakeBusName(const FakeBusName&) = delete;
    FakeBusName& operator=(const FakeBusName&) = delete;

    bool serving() const { return serving_; }

  private:
    void serve() {
        for (;;) {
            const int processed = sd_bus_process(bus_, nullptr);
            if (processed < 0) {
                return;
            }
            if (processed > 0) {
                continue;
            }
            std::uint64_t timeout = 0;
            sd_bus_get_timeout(bus_, &timeout);
            pollfd fds[2] = {{sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0},
                             {stop_, POLLIN, 0}};
            ::poll(fds, 2, timeout == UINT64_MAX ? -1 : 1 + static_cast<int>(timeout / 1000000));
            if (fds[1].revents != 0) {
                return;
            }
        }
    }

    sd_bus* bus_ = nullptr;
    int stop_ = ::eventfd(0, EFD_CLOEXEC);
    bool serving_ = false;
    std::thread thread_;
};

}  // namespace mdx::test
