/*
 * Runs the XInput pointer-speed settings against an in-memory set of pointer devices, so no X
 * server is needed. The settings object takes ownership of the fake and picks devices by product
 * id, while the test keeps a plain reference to look at stored speeds and the log of attempted
 * writes. One test follows a speed from applying to going back to neutral and checks that other
 * devices keep theirs. The other covers a mouse that has no readable speed and a write that the
 * server refuses.
 */
#include "desktop/xinput_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "desktop/desktop_outcome.h"
#include "desktop/test_mouse.h"

namespace mdx {
namespace {

// An X server's pointer devices with their two properties; notes every write.
class FakeXInput final : public XInputDevices {
  public:
    struct FakeDevice {
        std::string name;
        // Empty stands for a device without the product id property; integers() then answers with
        // nothing.
        std::vector<std::uint32_t> productId;
        std::optional<float> accelSpeed;  // nothing: a device without the libinput driver
    };

    std::vector<Device> pointers() override {
        std::vector<Device> list;
        // The map yields ids in ascending order, which is why the tests can expect writes to 8
        // before 9.
        for (const auto& [id, device] : devices) {
            list.push_back({id, device.name});
        }
        return list;
    }
    std::optional<std::vector<std::uint32_t>> integers(int device, const char* property) override {
        if (std::string(property) != "Device Product ID" || devices.at(device).productId.empty()) {
            return std::nullopt;
        }
        return devices.at(device).productId;
    }
    std::optional<float> number(int device, const char* property) override {
        if (std::string(property) != "libinput Accel Speed") {
            return std::nullopt;
        }
        return devices.at(device).accelSpeed;
    }
    Status setNumber(int device, const char* property, float value) override {
        // Noted before the refusal check, so the log holds attempted writes as well as those that
        // succeed.
        written.push_back(device);
        if (refuseWrites) {
            return Status::error("BadDevice");
        }
        EXPECT_EQ(std::string(property), "libinput Accel Speed");
        devices.at(device).accelSpeed = value;
        return {};
    }

    std::map<int, FakeDevice> devices;
    std::vector<int> written;
    bool refuseWrites = false;
};

// The mouse shows up as two pointer devices; next to it a touchpad, another mouse, and a device
// of this mouse that the libinput driver does not handle.
std::unique_ptr<FakeXInput> desk() {
    auto x = std::make_unique<FakeXInput>();
    x->devices = {
        {8, {"MIRODEX Gaming Mouse", {0x18F8, 0x1286}, 0.0F}},
        {9, {"MIRODEX Gaming Mouse Consumer Control", {0x18F8, 0x1286}, 0.0F}},
        {11, {"SYNA Touchpad", {0x06CB, 0xCD8B}, 0.5F}},
        {12, {"Other Optical Mouse", {0x046D, 0xC077}, -0.25F}},
        {13, {"Virtual core XTEST pointer", {}, std::nullopt}},
        {14, {"MIRODEX Gaming Mouse (evdev)", {0x18F8, 0x1286}, std::nullopt}},
    };
    return x;
}

TEST(XInputSettings, ChangesOnlyThisMousesDevicesAndRestoresThemOnExit) {
    auto owned = desk();
    // Taken before the move, since owned is null afterwards; the reference is good only while
    // settings keeps the fake alive.
    FakeXInput& x = *owned;
    auto settings = makeXInputSettings(std::move(owned), kMouse);
    EXPECT_EQ(settings->pointerSpeed(), kNeutralPointerSpeed);

    const DesktopOutcome applied = setDesktopSettings(*settings, 3, 5);
    ASSERT_EQ(applied.notApplied.size(), 1u) << applied.summary();
    EXPECT_NE(applied.summary().find("wheel lines (5): X11 has no"), std::string::npos);
    // Device 14 carries the same product id but has no speed property, so it must not even be
    // tried.
    EXPECT_EQ(x.written, (std::vector<int>{8, 9}));
    EXPECT_FLOAT_EQ(*x.devices[8].accelSpeed, static_cast<float>(accelerationOfSpeed(3)));
    EXPECT_FLOAT_EQ(*x.devices[9].accelSpeed, static_cast<float>(accelerationOfSpeed(3)));
    EXPECT_EQ(settings->pointerSpeed(), 3);

    EXPECT_TRUE(setNeutralPointerSpeed(*settings).complete());
    // The log runs on from the first round: the second 8, 9 pair is the return to neutral.
    EXPECT_EQ(x.written, (std::vector<int>{8, 9, 8, 9}));
    EXPECT_FLOAT_EQ(*x.devices[8].accelSpeed, 0.0F);
    EXPECT_FLOAT_EQ(*x.devices[11].accelSpeed, 0.5F);
    EXPECT_FLOAT_EQ(*x.devices[12].accelSpeed, -0.25F);
    EXPECT_FALSE(x.devices[14].accelSpeed);
}

TEST(XInputSettings, AMissingMouseOrARefusedWriteIsReported) {
    auto unplugged = desk();
    // Device 14 remains and still matches the product id, but without a speed to read it counts as
    // no mouse.
    unplugged->devices.erase(8);
    unplugged->devices.erase(9);
    FakeXInput& x = *unplugged;
    auto settings = makeXInputSettings(std::move(unplugged), kMouse);
    EXPECT_EQ(settings->pointerSpeed(), std::nullopt);
    EXPECT_NE(setDesktopSettings(*settings, 14, 3)
                  .summary()
                  .find("pointer speed (14): the desktop's current value cannot be read"),
              std::string::npos);
    // Setting the speed directly must fail as well, not just the path that reads the current value
    // first.
    EXPECT_FALSE(settings->setPointerSpeed(14));
    EXPECT_TRUE(x.written.empty());

    auto refusing = desk();
    refusing->refuseWrites = true;
    auto refused = makeXInputSettings(std::move(refusing), kMouse);
    EXPECT_NE(setDesktopSettings(*refused, 14, 3).summary().find("pointer speed (14): BadDevice"),
              std::string::npos);
}

}  // namespace
}  // namespace mdx
