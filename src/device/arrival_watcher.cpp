#include "device/arrival_watcher.h"

#include <libudev.h>

#include <cstring>

#include "device/hidraw_monitor.h"

namespace mdx {

struct ArrivalWatcher::Handles {
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;

    ~Handles() {
        if (monitor) {
            udev_monitor_unref(monitor);
        }
        if (context) {
            udev_unref(context);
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
    if (!handles->monitor) {
        return nullptr;
    }
    const int monitorFd = udev_monitor_get_fd(handles->monitor);
    std::unique_ptr<ArrivalWatcher> watcher(
        new ArrivalWatcher(std::move(handles), std::move(onAdded)));
    const Status started =
        watcher->thread_.start({{{monitorFd, POLLIN, 0}}}, [self = watcher.get()](const pollfd&) {
            self->receive();
            return PollThread::Next::Continue;
        });
    if (!started) {
        return nullptr;
    }
    return watcher;
}

ArrivalWatcher::ArrivalWatcher(std::unique_ptr<Handles> handles, std::function<void()> onAdded)
    : handles_(std::move(handles)), onAdded_(std::move(onAdded)) {}

ArrivalWatcher::~ArrivalWatcher() {
    thread_.stop();
}

void ArrivalWatcher::receive() {
    udev_device* device = udev_monitor_receive_device(handles_->monitor);
    if (!device) {
        return;
    }
    const char* action = udev_device_get_action(device);
    const bool added = action && std::strcmp(action, "add") == 0;
    udev_device_unref(device);
    if (added) {
        onAdded_();
    }
}

}  // namespace mdx
