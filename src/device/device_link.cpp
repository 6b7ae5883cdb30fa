/*
 * Sends commands and held-key changes to the mouse through one shared report buffer. Each public
 * sender takes reportLock_ and passes a patch to sendLocked(), which applies it and sends the
 * whole report.
 */
#include "device/device_link.h"

#include <utility>

namespace mdx {

DeviceLink::DeviceLink(std::unique_ptr<Transport> transport)
    : transport_(std::move(transport)),
      featureReportLength_(transport_ ? transport_->featureReportLength()
                                      : kFeatureReportBufferSize),
      featureReport_(featureReportLength_) {}

Status DeviceLink::sendReport(const ReportPatch& patch) {
    std::lock_guard lock(reportLock_);
    return sendLocked(patch);
}

bool DeviceLink::sendKeyEvent(std::uint8_t code, std::uint8_t action) {
    std::lock_guard lock(reportLock_);
    // step() changes the held state under the same lock as the send, so reports leave in the order
    // of the steps.
    return sendLocked(heldKeys_.step(code, action)).ok();
}

bool DeviceLink::releaseMouseButtons() {
    std::lock_guard lock(reportLock_);
    return sendLocked(heldKeys_.releaseButtons()).ok();
}

bool DeviceLink::releaseKeys() {
    std::lock_guard lock(reportLock_);
    return sendLocked(heldKeys_.releaseKeys()).ok();
}

Status DeviceLink::sendLocked(const ReportPatch& patch) {
    // The buffer changes as if the report went out, also when it cannot.
    featureReport_.apply(patch);
    if (!transport_) {
        return Status::error("no mouse");
    }
    // A length of 7 is refused here, while 8 just holds bytes 0 to 7.
    if (featureReportLength_ < kCommandBytes) {
        return Status::error("the mouse's feature report is too short for a command");
    }
    return transport_->sendFeatureReport(featureReport_.report());
}

}  // namespace mdx
