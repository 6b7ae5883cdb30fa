/*
 * Turns udev events into calls of onAdded. start() opens the monitor and polls its descriptor on
 * the watcher's thread, where receive() takes one device per wakeup and reports it only if its
 * action is "add".
 */
#include "device/arrival_watcher.h"

#include <libudev.h>

#include <cstring>

#include "device/hidraw_monitor.h"

namespace mdx {

std::unique_ptr<ArrivalWatcher> ArrivalWatcher::start(std::function<void()> onAdded) {
    std::unique_ptr<HidrawMonitor> monitor = HidrawMonitor::open();
    if (!monitor) {
        return nullptr;
    }
    // Read before the monitor is moved into the watcher.
    const int monitorFd = monitor->fd();
    std::unique_ptr<ArrivalWatcher> watcher(
        new ArrivalWatcher(std::move(monitor), std::move(onAdded)));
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

ArrivalWatcher::ArrivalWatcher(std::unique_ptr<HidrawMonitor> monitor,
                               std::function<void()> onAdded)
    : monitor_(std::move(monitor)), onAdded_(std::move(onAdded)) {}

ArrivalWatcher::~ArrivalWatcher() {
    // The thread uses this object through a raw pointer, so it has to stop before monitor_ and
    // onAdded_ are destroyed.
    thread_.stop();
}

void ArrivalWatcher::receive() {
    udev_device* device = monitor_->receive();
    if (!device) {
        return;
    }
    const char* action = udev_device_get_action(device);
    // Compared before the unref, since the action string belongs to the device.
    const bool added = action && std::strcmp(action, "add") == 0;
    udev_device_unref(device);
    if (added) {
        onAdded_();
    }
}

}  // namespace mdx
