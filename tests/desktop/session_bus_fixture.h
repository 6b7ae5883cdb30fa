/*
 * Answers device property reads and writes over D-Bus and counts writes and change signals, so
 * that a test can check what its code did to the desktop. Construction copies the given devices
 * into slots and registers them with the bus. The sd-bus callbacks then find their slot or the
 * whole object through the userdata pointer. One mutex guards the accelerations and both counters,
 * which the callbacks change while the test's thread reads them.
 */
#pragma once

// A small stand-in for KWin's input devices on a private bus, which also notes the
// KGlobalSettings change signals it sees.

#include <systemd/sd-bus.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "support/patience.h"
#include "support/private_bus.h"
#include "support/served_bus.h"

namespace mdx::test {

struct FakeInputDevice {
    std::string sysName;
    std::string name;
    std::uint32_t vendor = 0;
    std::uint32_t product = 0;
    bool pointer = true;
    double acceleration = 0;
};

// org.kde.KWin with /org/kde/KWin/InputDevice (the device list) and one object per device,
// served from a thread of its own until the object ends.
class FakeKWin {
  public:
    FakeKWin(const std::string& address, const std::vector<FakeInputDevice>& devices)
        : bus_(address, "org.kde.KWin", [&](sd_bus* bus) { return addObjects(bus, devices); }) {}

    bool serving() const { return bus_.serving(); }
    const std::string& error() const { return bus_.error(); }

    // Returns -99 for an unknown sysName, far outside the -1 to 1 of the pointer speed scale, so a
    // mistyped name fails a comparison instead of passing for a real value.
    double acceleration(std::string_view sysName) {
        const std::lock_guard lock(mutex_);
        for (const Slot& slot : devices_) {
            if (slot.device.sysName == sysName) {
                return slot.device.acceleration;
            }
        }
        return -99;
    }
    // Counts successful writes, including one that stores the value already there, so a test can
    // tell a repeated write from none.
    int accelerationWrites() {
        const std::lock_guard lock(mutex_);
        return writes_;
    }
    // The change signals seen; waits (up to a generous limit) until there are at least count.
    int notifications(int count) {
        // The predicate is checked before sleeping, so signals that came earlier count too. On a
        // timeout the smaller number is returned: with one signal seen, notifications(2) waits out
        // the limit and gives 1. It can also return more than count, so the caller compares the
        // result.
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kPatience, [&] { return notifications_ >= count; });
        return notifications_;
    }

  private:
    struct Slot {
        FakeInputDevice device;
        // The static callbacks get only the slot, and reach the mutex and the write counter
        // through this.
        FakeKWin* owner = nullptr;
    };

    // The device list, an object per device, and the match for the change signals.
    int addObjects(sd_bus* bus, const std::vector<FakeInputDevice>& devices) {
        int result =
            sd_bus_add_object_vtable(bus, nullptr, "/org/kde/KWin/InputDevice",
                                     "org.kde.KWin.InputDeviceManager", kManagerVtable, this);
        // Stops at the first failed registration and passes its negative result on. The slot is
        // stored before its object is registered, because the address of the stored copy is what
        // the callbacks receive.
        for (auto device = devices.begin(); result >= 0 && device != devices.end(); ++device) {
            Slot& slot = devices_.emplace_back(Slot{*device, this});
            // A sysName of event5 gives /org/kde/KWin/InputDevice/event5. The name becomes a path
            // element, so it may hold only letters, digits and underscores.
            const std::string path = "/org/kde/KWin/InputDevice/" + device->sysName;
            result = sd_bus_add_object_vtable(bus, nullptr, path.c_str(),
                                              "org.kde.KWin.InputDevice", kDeviceVtable, &slot);
        }
        if (result < 0) {
            return result;
        }
        // The null sender matches the signal from whichever connection emits it; path, interface
        // and member must all fit.
        return sd_bus_match_signal(bus, nullptr, nullptr, "/KGlobalSettings",
                                   "org.kde.KGlobalSettings", "notifyChange", &onNotify, this);
    }

    static int getList(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                       void* userdata, sd_bus_error*) {
        auto* self = static_cast<FakeKWin*>(userdata);
        std::vector<char*> names;
        for (Slot& slot : self->devices_) {
            names.push_back(slot.device.sysName.data());
        }
        // sd-bus reads the string array up to a null pointer, so an empty device list is sent as
        // an empty array. No lock is needed, as the names stay unchanged once the objects are
        // registered.
        names.push_back(nullptr);
        return sd_bus_message_append_strv(reply, names.data());
    }

    static int getDevice(sd_bus*, const char*, const char*, const char* property,
                         sd_bus_message* reply, void* userdata, sd_bus_error*) {
        const auto* slot = static_cast<Slot*>(userdata);
        const FakeInputDevice& d = slot->device;
        const std::string_view name = property;
        if (name == "name") {
            return sd_bus_message_append(reply, "s", d.name.c_str());
        }
        if (name == "vendor" || name == "product") {
            return sd_bus_message_append(reply, "u", name == "vendor" ? d.vendor : d.product);
        }
        if (name == "pointer") {
            // A D-Bus boolean is read from the variable arguments as an int, hence the cast.
            return sd_bus_message_append(reply, "b", static_cast<int>(d.pointer));
        }
        // What remains is pointerAcceleration, the one property a client can change and so the one
        // read under the lock.
        const std::lock_guard lock(slot->owner->mutex_);
        return sd_bus_message_append(reply, "d", d.acceleration);
    }

    static int setAcceleration(sd_bus*, const char*, const char*, const char*,
                               sd_bus_message* value, void* userdata, sd_bus_error*) {
        auto* slot = static_cast<Slot*>(userdata);
        double acceleration = 0;
        // Read into a local first: a failed read leaves both the stored value and the write count
        // as they were.
        const int read = sd_bus_message_read(value, "d", &acceleration);
        if (read < 0) {
            return read;
        }
        const std::lock_guard lock(slot->owner->mutex_);
        slot->device.acceleration = acceleration;
        ++slot->owner->writes_;
        return 1;
    }

    static int onNotify(sd_bus_message*, void* userdata, sd_bus_error*) {
        auto* self = static_cast<FakeKWin*>(userdata);
        {
            const std::lock_guard lock(self->mutex_);
            ++self->notifications_;
        }
        // Notified after the lock is released, so the woken thread need not block on it at once.
        self->changed_.notify_all();
        return 0;
    }

    // The offset 0 in these tables hands the userdata to the getters unchanged: the FakeKWin here,
    // a Slot in the device table.
    static constexpr sd_bus_vtable kManagerVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("devicesSysNames", "as", getList, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_VTABLE_END};
    static constexpr sd_bus_vtable kDeviceVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("name", "s", getDevice, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("vendor", "u", getDevice, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("product", "u", getDevice, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("pointer", "b", getDevice, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_WRITABLE_PROPERTY("pointerAcceleration", "d", getDevice, setAcceleration, 0, 0),
        SD_BUS_VTABLE_END};

    std::list<Slot> devices_;  // a list: the bus keeps pointers to the slots
    std::mutex mutex_;
    std::condition_variable changed_;
    int writes_ = 0;
    int notifications_ = 0;
    // Being last also means it is constructed last, so the list, mutex and counters that
    // addObjects and the callbacks use already exist.
    ServedBus bus_;  // last: serving ends before the devices and counts go
};

}  // namespace mdx::test
