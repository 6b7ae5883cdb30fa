#pragma once

// Watching for the removal of the opened hidraw nodes. The transport sees only RemovalMonitor,
// so tests can raise removals themselves; UdevRemovalMonitor listens to udev.

#include <memory>
#include <string>
#include <vector>

#include "device/hidraw_monitor.h"

namespace mdx {

class RemovalMonitor {
  public:
    virtual ~RemovalMonitor() = default;
    // Becomes readable when an event waits.
    virtual int fd() const = 0;
    // Takes one waiting event: true when it is the removal of a watched node.
    virtual bool takeEvent() = 0;
};

class UdevRemovalMonitor : public RemovalMonitor {
  public:
    // Watches the given devnodes ("/dev/hidraw3"); null when udev cannot be listened to (a read
    // that fails still tells of the removal then).
    static std::unique_ptr<UdevRemovalMonitor> watch(std::vector<std::string> devnodes);
    ~UdevRemovalMonitor() override;

    int fd() const override;
    bool takeEvent() override;

  private:
    UdevRemovalMonitor(std::unique_ptr<HidrawMonitor> monitor, std::vector<std::string> devnodes);

    std::unique_ptr<HidrawMonitor> monitor_;
    std::vector<std::string> devnodes_;
};

}  // namespace mdx
