/*
 * Reads and sets the pointer speed of one mouse through an XInputDevices. Both directions first
 * pick the pointer devices whose vendor and product ids match, then convert between the program's
 * speed and the acceleration those devices hold. One mutex covers lookup and access together, so
 * calls from two threads do not interleave. The wheel line calls reach no device: reading gives
 * nothing and setting gives an error.
 */
#include "desktop/xinput_settings.h"

#include <mutex>
#include <utility>

namespace mdx {

namespace {

constexpr const char* kProductIdProperty = "Device Product ID";
constexpr const char* kAccelSpeedProperty = "libinput Accel Speed";

class XInputSettings final : public SystemSettings {
  public:
    XInputSettings(std::unique_ptr<XInputDevices> devices, MouseIds mouse)
        : devices_(std::move(devices)), mouse_(mouse) {}

    std::string_view name() const override { return "xinput"; }

    DesktopSupport support() const override {
        return {"X11", "",
                "X11 has no desktop-wide setting for the lines scrolled per wheel notch"};
    }

    // The first matching device that has the property decides the answer, even if another device
    // of the mouse holds a different speed. Nothing is returned when no device matches or none has
    // the property.
    std::optional<int> pointerSpeed() override {
        const std::lock_guard lock(mutex_);
        for (const int device : mouseDevices()) {
            if (const std::optional<float> speed = devices_->number(device, kAccelSpeedProperty)) {
                return speedOfAcceleration(*speed);
            }
        }
        return std::nullopt;
    }

    Status setPointerSpeed(int speed) override {
        const std::lock_guard lock(mutex_);
        const auto acceleration = static_cast<float>(accelerationOfSpeed(speed));
        bool any = false;
        for (const int device : mouseDevices()) {
            // A device driven by another X driver has no such property and keeps its speed.
            if (!devices_->number(device, kAccelSpeedProperty)) {
                continue;
            }
            // Stops at the first refusal; devices set earlier in the loop keep the new speed.
            if (Status set = devices_->setNumber(device, kAccelSpeedProperty, acceleration); !set) {
                return set;
            }
            any = true;
        }
        if (!any) {
            return Status::error("no pointer device of the mouse has the property \"" +
                                 std::string(kAccelSpeedProperty) + "\"");
        }
        return {};
    }

    std::optional<int> wheelScrollLines() override { return std::nullopt; }
    Status setWheelScrollLines(int) override { return Status::error(support().wheelLinesProblem); }

  private:
    // Looked up on every use: a replugged mouse comes back under new device ids.
    std::vector<int> mouseDevices() {
        std::vector<int> found;
        for (const XInputDevices::Device& device : devices_->pointers()) {
            const auto ids = devices_->integers(device.id, kProductIdProperty);
            // The property holds the vendor id first and the product id second, so a device with
            // fewer than two values is skipped before either is read.
            if (ids && ids->size() >= 2 && (*ids)[0] == mouse_.vendor &&
                (*ids)[1] == mouse_.product) {
                found.push_back(device.id);
            }
        }
        return found;
    }

    std::unique_ptr<XInputDevices> devices_;
    const MouseIds mouse_;
    std::mutex mutex_;
};

}  // namespace

std::unique_ptr<SystemSettings> makeXInputSettings(std::unique_ptr<XInputDevices> devices,
                                                   MouseIds mouse) {
    return std::make_unique<XInputSettings>(std::move(devices), mouse);
}

}  // namespace mdx
