#pragma once

// The executor's single-key saves into config.ini: "DPI_LEVEL" and "USB_SPEED" of section
// "Config" + the current profile number at the time of the save.

#include <filesystem>
#include <functional>

#include "runtime/follow_up_store.h"

namespace mdx {

class ConfigFollowUpStore final : public FollowUpStore {
  public:
    // dpiSwitched, when given, is told of each DPI level before its save: what shows the switch
    // (the bus service, the desktop notice) need not wait for the disk.
    ConfigFollowUpStore(std::filesystem::path configPath, std::function<int()> currentConfig,
                        std::function<void(int)> dpiSwitched = {})
        : configPath_(std::move(configPath)),
          currentConfig_(std::move(currentConfig)),
          dpiSwitched_(std::move(dpiSwitched)) {}

    // A failed write is not reported: the mouse has switched anyway, and the next apply or
    // save stores the profile again.
    void saveDpiLevel(int dpiLevel) override;
    void savePollingRate(int pollingRate) override;

  private:
    std::filesystem::path configPath_;
    std::function<int()> currentConfig_;
    std::function<void(int)> dpiSwitched_;
};

}  // namespace mdx
