#pragma once

// Any other X11 session: the pointer speed is the "libinput Accel Speed" property of each
// XInput pointer device, so it is set on this mouse's own devices only (found by their "Device
// Product ID"), leaving the touchpad and other mice alone. X11 has no desktop-wide wheel lines
// setting.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/system_settings.h"

namespace mdx {

// The part of the X server the backend talks to: the pointer devices and their properties.
class XInputDevices {
  public:
    struct Device {
        int id = 0;
        std::string name;
    };

    virtual ~XInputDevices() = default;
    // The physical pointer devices (XInput slave pointers).
    virtual std::vector<Device> pointers() = 0;
    // A property of 32-bit integers, nothing when the device lacks it.
    virtual std::optional<std::vector<std::uint32_t>> integers(int device,
                                                               const char* property) = 0;
    // The first value of a property of 32-bit floats, nothing when the device lacks it.
    virtual std::optional<float> number(int device, const char* property) = 0;
    virtual Status setNumber(int device, const char* property, float value) = 0;
};

// The X server of $DISPLAY through libXi; fails, saying why, when it cannot be opened or lacks
// XInput 2.
Result<std::unique_ptr<XInputDevices>> openXInputDevices();

std::unique_ptr<SystemSettings> makeXInputSettings(std::unique_ptr<XInputDevices> devices,
                                                   MouseIds mouse);

}  // namespace mdx
