#include "device/hidraw_monitor.h"

#include <libudev.h>
#include <unistd.h>

namespace mdx {
namespace {

// udevd's control socket: present exactly while udevd runs.
constexpr const char* kUdevdControl = "/run/udev/control";

}  // namespace

udev_monitor* newHidrawMonitor(udev* context) {
    const char* source = ::access(kUdevdControl, F_OK) == 0 ? "udev" : "kernel";
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, source);
    if (monitor == nullptr) {
        return nullptr;
    }
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        udev_monitor_unref(monitor);
        return nullptr;
    }
    return monitor;
}

}  // namespace mdx
