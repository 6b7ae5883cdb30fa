#include "device/arrival_watcher.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "device/hidraw_monitor.h"

namespace mdx {

struct ArrivalWatcher::Handles {
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    int stopFd = -1;  // eventfd: written once to end serve()

    ~Handles() {
        if (monitor) {
            udev_monitor_unref(monitor);
        }
        if (context) {
            udev_unref(context);
        }
        if (stopFd >= 0) {
            close(stopFd);
        }
    }
};

std::unique_ptr<ArrivalWatcher> ArrivalWatcher::start(std::function<void()> onAdded) {
    auto handles = std::make_unique<Handles>();
    handles->context = udev_new();
    if (!handles->context) {
        return nullptr;
    }
    handles->monitor = newHidrawMonitor(handles->context);
    handles->stopFd = eventfd(0, EFD_CLOEXEC);
    if (!handles->monitor || handles->stopFd < 0) {
        return nullptr;
    }
    std::unique_ptr<ArrivalWatcher> watcher(
        new ArrivalWatcher(std::move(handles), std::move(onAdded)));
    watcher->thread_ = std::thread([self = watcher.get()] { self->serve(); });
    return watcher;
}

ArrivalWatcher::ArrivalWatcher(std::unique_ptr<Handles> handles, std::function<void()> onAdded)
    : handles_(std::move(handles)), onAdded_(std::move(onAdded)) {}

ArrivalWatcher::~ArrivalWatcher() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(handles_->stopFd, &one, sizeof one);
    thread_.join();
}

void ArrivalWatcher::serve() {
    for (;;) {
        pollfd fds[2] = {{udev_monitor_get_fd(handles_->monitor), POLLIN, 0},
                         {handles_->stopFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        if (fds[1].revents != 0) {
            return;
        }
        if (fds[0].revents == 0) {
            continue;
        }
        udev_device* device = udev_monitor_receive_device(handles_->monitor);
        if (!device) {
            continue;
        }
        const char* action = udev_device_get_action(device);
        const bool added = action && std::strcmp(action, "add") == 0;
        udev_device_unref(device);
        if (added) {
            onAdded_();
        }
    }
}

}  // namespace mdx
