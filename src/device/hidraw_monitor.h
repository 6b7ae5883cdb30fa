#pragma once

// One udev monitor of hidraw events, for the arrival and removal watchers.

#include <memory>

struct udev;
struct udev_device;
struct udev_monitor;

namespace mdx {

// A udev context and its receiving monitor of the hidraw subsystem, released together.
class HidrawMonitor {
  public:
    // Null when udev cannot be listened to. Events come from udevd when it runs and straight
    // from the kernel otherwise (a system without udevd, such as a minimal virtual machine or
    // container): libudev's "udev" source then stays silent forever.
    static std::unique_ptr<HidrawMonitor> open();
    ~HidrawMonitor();
    HidrawMonitor(const HidrawMonitor&) = delete;
    HidrawMonitor& operator=(const HidrawMonitor&) = delete;

    // Becomes readable when an event waits.
    int fd() const;
    // The waiting event, to be released with udev_device_unref; null when none could be read.
    udev_device* receive() const;

  private:
    HidrawMonitor(udev* context, udev_monitor* monitor);

    udev* context_;
    udev_monitor* monitor_;
};

}  // namespace mdx
