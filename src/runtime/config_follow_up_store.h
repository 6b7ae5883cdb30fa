#pragma once

// The executor's single-key saves into config.ini: "DPI_LEVEL" and "USB_SPEED" of section
// "Config" + the current profile number at the time of the save.

#include <filesystem>
#include <functional>

#include "runtime/follow_up_store.h"

namespace mdx {

class ConfigFollowUpStore final : public FollowUpStore {
  public:
    // dpiSaved, when given, is told of each DPI level after its save.
    ConfigFollowUpStore(std::filesystem::path configPath, std::function<int()> currentConfig,
                        std::function<void(int)> dpiSaved = {})
        : configPath_(std::move(configPath)),
          currentConfig_(std::move(currentConfig)),
          dpiSaved_(std::move(dpiSaved)) {}

    // A failed write is not reported: the mouse has switched anyway, and the next apply or
    // save stores the profile again.
    void saveDpiLevel(int dpiLevel) override;
    void savePollingRate(int pollingRate) override;

  private:
    std::filesystem::path configPath_;
    std::function<int()> currentConfig_;
    std::function<void(int)> dpiSaved_;
};

}  // namespace mdx
