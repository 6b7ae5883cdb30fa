/*
 * Turns the hidraw events of a HidrawMonitor into one answer, whether a watched node was removed:
 * the owner waits on the descriptor, then calls takeEvent to consume an event and compare its
 * action and node name with the list given at creation.
 */
#include "device/udev_monitor.h"

#include <libudev.h>

#include <algorithm>
#include <cstring>

#include "device/hidraw_monitor.h"

namespace mdx {

std::unique_ptr<UdevRemovalMonitor> UdevRemovalMonitor::watch(std::vector<std::string> devnodes) {
    std::unique_ptr<HidrawMonitor> monitor = HidrawMonitor::open();
    if (!monitor) {
        return nullptr;
    }
    return std::unique_ptr<UdevRemovalMonitor>(
        new UdevRemovalMonitor(std::move(monitor), std::move(devnodes)));
}

UdevRemovalMonitor::UdevRemovalMonitor(std::unique_ptr<HidrawMonitor> monitor,
                                       std::vector<std::string> devnodes)
    : monitor_(std::move(monitor)), devnodes_(std::move(devnodes)) {}

UdevRemovalMonitor::~UdevRemovalMonitor() = default;

int UdevRemovalMonitor::fd() const {
    return monitor_->fd();
}

bool UdevRemovalMonitor::takeEvent() {
    udev_device* device = monitor_->receive();
    if (!device) {
        return false;
    }
    const char* action = udev_device_get_action(device);
    const char* devnode = udev_device_get_devnode(device);
    // The whole name must match, so removing "/dev/hidraw30" doesn't count for "/dev/hidraw3".
    const bool removed = action && devnode && std::strcmp(action, "remove") == 0 &&
                         std::ranges::find(devnodes_, devnode) != devnodes_.end();
    // action and devnode point into the device, so the reference is dropped only after the
    // comparison.
    udev_device_unref(device);
    return removed;
}

}  // namespace mdx
