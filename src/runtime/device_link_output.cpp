#include "runtime/device_link_output.h"

#include "device/commands.h"

namespace mdx {

void DeviceLinkOutput::sendKeyEvent(std::uint8_t code, std::uint8_t action) {
    if (DeviceLink* link = link_.load()) {
        link->sendKeyEvent(code, action);
    }
}

void DeviceLinkOutput::releaseMouseButtons() {
    if (DeviceLink* link = link_.load()) {
        link->releaseMouseButtons();
    }
}

void DeviceLinkOutput::releaseKeys() {
    if (DeviceLink* link = link_.load()) {
        link->releaseKeys();
    }
}

void DeviceLinkOutput::sendConsumerKey(std::uint16_t usage) {
    if (DeviceLink* link = link_.load()) {
        // Like the key events: a press the mouse refuses is lost, as no one waits on it.
        static_cast<void>(link->sendReport(encodeConsumerKey(usage)));
    }
}

}  // namespace mdx
