#include "device/udev_monitor.h"

#include <libudev.h>

#include <algorithm>
#include <cstring>

#include "device/hidraw_monitor.h"

namespace mdx {

struct UdevRemovalMonitor::Handles {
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

std::unique_ptr<UdevRemovalMonitor> UdevRemovalMonitor::watch(std::vector<std::string> devnodes) {
    auto handles = std::make_unique<Handles>();
    handles->context = udev_new();
    if (!handles->context) {
        return nullptr;
    }
    handles->monitor = newHidrawMonitor(handles->context);
    if (!handles->monitor) {
        return nullptr;
    }
    return std::unique_ptr<UdevRemovalMonitor>(
        new UdevRemovalMonitor(std::move(handles), std::move(devnodes)));
}

UdevRemovalMonitor::UdevRemovalMonitor(std::unique_ptr<Handles> handles,
                                       std::vector<std::string> devnodes)
    : handles_(std::move(handles)), devnodes_(std::move(devnodes)) {}

UdevRemovalMonitor::~UdevRemovalMonitor() = default;

int UdevRemovalMonitor::fd() const {
    return udev_monitor_get_fd(handles_->monitor);
}

bool UdevRemovalMonitor::takeEvent() {
    udev_device* device = udev_monitor_receive_device(handles_->monitor);
    if (!device) {
        return false;
    }
    const char* action = udev_device_get_action(device);
    const char* devnode = udev_device_get_devnode(device);
    const bool removed = action && devnode && std::strcmp(action, "remove") == 0 &&
                         std::ranges::find(devnodes_, devnode) != devnodes_.end();
    udev_device_unref(device);
    return removed;
}

}  // namespace mdx
