#pragma once

// The executor's reports, sent through the device link. The link exists only once the mouse is
// open, after the workers started; until it is attached nothing is sent (and no press can have
// arrived).

#include <atomic>

#include "device/device_link.h"
#include "runtime/action_output.h"

namespace mdx {

class DeviceLinkOutput final : public ActionOutput {
  public:
    void attach(DeviceLink& link) { link_.store(&link); }

    void sendKeyEvent(std::uint8_t code, std::uint8_t action) override;
    void releaseMouseButtons() override;
    void releaseKeys() override;
    void sendConsumerKey(std::uint16_t usage) override;

  private:
    std::atomic<DeviceLink*> link_ = nullptr;
};

}  // namespace mdx
