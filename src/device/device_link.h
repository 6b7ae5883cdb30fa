#pragma once

// The program's one connection to the mouse: the transport, the shared feature report and the
// lock that makes composing and sending a report one step. The window thread (profiles, exit)
// and the action executor (keys, buttons, consumer keys) both send through it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "base/status.h"
#include "device/feature_report.h"
#include "device/held_keys.h"
#include "device/transport.h"

namespace mdx {

class DeviceLink {
  public:
    // transport may be null (no mouse): reports are then composed but not sent.
    explicit DeviceLink(std::unique_ptr<Transport> transport);

    bool connected() const { return transport_ != nullptr; }
    // The transport, for the reader of input reports; null without a mouse.
    Transport* transport() const { return transport_.get(); }

    // Writes the command's bytes into the shared report and sends it, as one step. Fails when
    // there is no mouse, its feature report is too short for a command, or it refused.
    [[nodiscard]] Status sendReport(const ReportPatch& patch);

    // One macro step (code below 240 a key, from 240 a mouse button; action 1 press, 2 release).
    // Only the action executor calls it, but the held state is kept under the same lock anyway.
    // True when the mouse took the report.
    bool sendKeyEvent(std::uint8_t code, std::uint8_t action);

    // Let go of every mouse button, or every key, the macro player holds. The player sends
    // buttons first, then keys, each after a pause it keeps on its own schedule.
    bool releaseMouseButtons();
    bool releaseKeys();

  private:
    Status sendLocked(const ReportPatch& patch);

    std::unique_ptr<Transport> transport_;
    std::size_t featureReportLength_;
    std::mutex reportLock_;
    FeatureReport featureReport_;  // guarded by reportLock_
    HeldKeys heldKeys_;            // guarded by reportLock_
};

}  // namespace mdx
