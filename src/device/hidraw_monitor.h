#pragma once

// One udev monitor of hidraw events, for the arrival and removal watchers.

struct udev;
struct udev_monitor;

namespace mdx {

// A receiving monitor of the hidraw subsystem; null when it cannot be made. Events come from
// udevd when it runs and straight from the kernel otherwise (a system without udevd, such as a
// minimal virtual machine or container): libudev's "udev" source then stays silent forever.
udev_monitor* newHidrawMonitor(udev* context);

}  // namespace mdx
