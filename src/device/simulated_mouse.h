#pragma once

// The simulated mouse: a device model that takes the same feature reports as the real mouse,
// keeps the state they set, and sends input report 6 when one of its buttons is pressed or
// released. It stands in for the mouse wherever none is plugged in (--simulate, tests).

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "device/feature_report.h"
#include "device/transport.h"

namespace mdx {

// What the computer receives from the mouse's keyboard and consumer functions.
struct HostEvent {
    enum class Kind : std::uint8_t { KeyDown, KeyUp, ButtonDown, ButtonUp, Consumer };
    Kind kind;
    std::uint16_t code;  // HID keyboard usage, mouse button code 240-242, or consumer usage

    bool operator==(const HostEvent&) const = default;
};

// The settings the mouse holds, as the feature reports set them.
struct SimulatedMouseState {
    std::array<std::uint8_t, 8> buttonFunctionByte{};  // per button, buttonFunction order
    std::uint8_t wheel = 0;
    std::array<std::uint8_t, 4> stageDpiCode{};
    std::uint8_t stageEnableMask = 0;
    std::uint8_t dpiStage = 0;
    std::uint8_t ledParameter = 0;  // byte 3 of command 0x13 minus 0x10
    std::uint16_t fireTime = 0;     // the mouse's own unit (8 ms steps)
    std::uint8_t reportRateStep = 0;
    std::array<std::uint8_t, 6> keysHeld{};
    std::uint8_t buttonsHeld = 0xFF;  // bit clear = held: bit 0 left, 1 right, 2 middle
    int exitReports = 0;

    bool operator==(const SimulatedMouseState&) const = default;
};

class SimulatedMouse final : public Transport {
  public:
    static constexpr std::uint8_t kInputReportId = 6;
    static constexpr std::size_t kReportLength = 8;
    static constexpr int kStageCount = 4;

    // The descriptor of the two vendor collections: input report 6 on usage page 0xFF00 and
    // feature report 7 on 0xFF01, both usage 1, seven data bytes each.
    static std::span<const std::uint8_t> reportDescriptor();

    SimulatedMouse();

    std::size_t inputReportLength() const override { return kReportLength; }
    std::size_t featureReportLength() const override { return kReportLength; }
    [[nodiscard]] Status sendFeatureReport(std::span<const std::uint8_t> report) override;
    ReadResult readInputReport(std::vector<std::uint8_t>& report) override;
    void wake() override;
    void setRemovalCallback(std::function<void()> onRemoved) override;

    // The user's hand. Button is 0-7 in buttonFunction order; false when there is no such
    // button or the mouse is unplugged.
    bool press(int button);
    bool release(int button);
    // The mouse moves to stage (0-3) as its first DPI button would take it there: that button's
    // press, reporting the stage, and its release. Refused when the stage is off, no button
    // switches stages, or the mouse is unplugged.
    Status switchToStage(int stage);
    // Pulls the cable: the removal callback runs once (on the calling thread) and every read
    // returns Gone from then on.
    void unplug();
    // Plugs the cable in again: a fresh mouse with the factory settings (it lost power), whose
    // reads wait for input again. onPlugged, set with setPlugCallback, then runs on the calling
    // thread. False when it was not unplugged.
    bool plug();
    void setPlugCallback(std::function<void()> onPlugged);

    SimulatedMouseState state() const;
    std::vector<HostEvent> hostEvents() const;
    // Input reports sent by the mouse and not read yet.
    std::size_t pendingInputReports() const;

  private:
    bool applyFeature(std::span<const std::uint8_t, kReportLength> report);
    void setKeysHeld(std::span<const std::uint8_t> keys);
    void setButtonsHeld(std::uint8_t buttons);
    std::uint8_t switchStage(std::uint8_t function);
    bool stageEnabled(int stage) const;
    void queueReport(int button, std::uint8_t byte2);
    bool queueButtonEvent(int button, bool pressed);

    mutable std::mutex deviceLock_;
    std::condition_variable inputArrived_;
    SimulatedMouseState state_;
    std::deque<std::array<std::uint8_t, kReportLength>> inputQueue_;
    std::vector<HostEvent> hostEvents_;
    bool wakePending_ = false;
    bool unplugged_ = false;
    std::function<void()> onRemoved_;
    std::function<void()> onPlugged_;
};

}  // namespace mdx
