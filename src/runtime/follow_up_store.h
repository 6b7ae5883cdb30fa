#pragma once

// Stores what the executor learns from the mouse's own DPI and report-rate switching: the
// single keys "DPI_LEVEL" and "USB_SPEED" of the current profile's section.

namespace mdx {

class FollowUpStore {
  public:
    virtual ~FollowUpStore() = default;
    virtual void saveDpiLevel(int dpiLevel) = 0;
    virtual void savePollingRate(int pollingRate) = 0;
};

}  // namespace mdx
