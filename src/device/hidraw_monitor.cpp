/*
 * Ties a libudev monitor for hidraw events to the udev context it was made from. open() yields an
 * object only once the monitor is receiving, and each failed step releases what was acquired
 * before it. Callers then poll fd() and fetch events with receive().
 */
#include "device/hidraw_monitor.h"

#include <libudev.h>
#include <unistd.h>

namespace mdx {
namespace {

// udevd's control socket: present exactly while udevd runs.
constexpr const char* kUdevdControl = "/run/udev/control";

udev_monitor* newHidrawMonitor(udev* context) {
    // Chosen once per monitor: a udevd that starts later does not switch an existing monitor over.
    const char* source = ::access(kUdevdControl, F_OK) == 0 ? "udev" : "kernel";
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, source);
    if (monitor == nullptr) {
        return nullptr;
    }
    // The filter goes in before receiving starts, so that events of other subsystems are not
    // queued.
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        udev_monitor_unref(monitor);
        return nullptr;
    }
    return monitor;
}

}  // namespace

std::unique_ptr<HidrawMonitor> HidrawMonitor::open() {
    udev* context = udev_new();
    if (!context) {
        return nullptr;
    }
    udev_monitor* monitor = newHidrawMonitor(context);
    if (!monitor) {
        udev_unref(context);
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot call it.
    return std::unique_ptr<HidrawMonitor>(new HidrawMonitor(context, monitor));
}

HidrawMonitor::HidrawMonitor(udev* context, udev_monitor* monitor)
    : context_(context), monitor_(monitor) {}

HidrawMonitor::~HidrawMonitor() {
    udev_monitor_unref(monitor_);
    udev_unref(context_);
}

int HidrawMonitor::fd() const {
    return udev_monitor_get_fd(monitor_);
}

udev_device* HidrawMonitor::receive() const {
    return udev_monitor_receive_device(monitor_);
}

}  // namespace mdx
