/*
 * Reads and changes the pointer speed and the wheel lines of a KDE Plasma session. On X11 both are
 * plain keys in config files. On Wayland the pointer speed is read from KWin over the session bus,
 * after its device list is narrowed to this mouse's pointers, and a change goes to KWin and then
 * to the config file, device by device. A change that succeeds ends in one change signal when
 * there is a bus.
 */
#include "desktop/kde_settings.h"

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "desktop/kde_config.h"
#include "desktop/shell_bus.h"
#include "ini/ini.h"

namespace mdx {

namespace {

using shell_bus::BusError;
using shell_bus::BusPtr;

constexpr const char* kKWinService = "org.kde.KWin";
constexpr const char* kDeviceManagerPath = "/org/kde/KWin/InputDevice";
constexpr const char* kDeviceManagerInterface = "org.kde.KWin.InputDeviceManager";
constexpr const char* kDeviceInterface = "org.kde.KWin.InputDevice";
constexpr const char* kAccelerationProperty = "pointerAcceleration";
constexpr const char* kAccelerationKey = "PointerAcceleration";
constexpr const char* kX11AccelerationKey = "XLbInptPointerAcceleration";
constexpr const char* kMouseGroup = "Mouse";
constexpr const char* kGlobalsGroup = "KDE";
constexpr const char* kWheelLinesKey = "WheelScrollLines";
constexpr int kKdeDefaultWheelLines = 3;
// KGlobalSettings::notifyChange(SettingsChanged, SETTINGS_MOUSE)
constexpr int kSettingsChanged = 3;
constexpr int kSettingsMouse = 0;

// One of KWin's input devices that is this mouse's pointer.
struct KWinDevice {
    std::string path;
    // Holds the listed name until readDevice() replaces it with the device's own, which groupOf()
    // needs as the last part of the config group.
    std::string name;
    std::uint32_t vendor = 0;
    std::uint32_t product = 0;
};

// Reading or changing a setting takes mutex_; the private helpers don't, as locking it again would
// deadlock. support() takes no lock because the members it reads are fixed at construction.
class KdeSettings final : public SystemSettings {
  public:
    explicit KdeSettings(const KdeSession& session)
        : session_(session),
          inputFile_(session.configDir / "kcminputrc"),
          globalsFile_(session.configDir / "kdeglobals") {
        // A failed open isn't fatal: bus_ stays null, the files still work, and notify() sends
        // nothing.
        Result<BusPtr> bus = shell_bus::open(session.busAddress);
        if (bus) {
            bus_ = std::move(bus).value();
        }
        // On X11 the speed needs no bus, so a failure counts as a problem only on Wayland.
        // listDevices() talks through bus_, which must be filled by now.
        if (session_.wayland) {
            pointerSpeedProblem_ = bus ? listDevices().message() : bus.message();
        }
    }

    std::string_view name() const override { return session_.wayland ? "kwin" : "kde-x11"; }

    // A file that cannot be read keeps its setting from being changed: KWin's value too, so
    // that the session and the next one agree.
    DesktopSupport support() const override {
        const std::string speedProblem = pointerSpeedProblem_.empty()
                                             ? checkKdeConfig(inputFile_).message()
                                             : pointerSpeedProblem_;
        return {session_.wayland ? "KDE Plasma (Wayland)" : "KDE Plasma (X11)", speedProblem,
                checkKdeConfig(globalsFile_).message()};
    }

    std::optional<int> pointerSpeed() override {
        const std::lock_guard lock(mutex_);
        if (!session_.wayland) {
            return x11PointerSpeed();
        }
        // An ok list holds at least one device, which makes front() below valid. When the mouse
        // shows up as several pointers, the first one's speed stands for all.
        const Result<std::vector<KWinDevice>> devices = mouseDevices();
        if (!devices) {
            return std::nullopt;
        }
        double acceleration = 0;
        BusError error;
        if (sd_bus_get_property_trivial(bus_.get(), kKWinService, devices->front().path.c_str(),
                                        kDeviceInterface, kAccelerationProperty, error.get(), 'd',
                                        &acceleration) < 0) {
            return std::nullopt;
        }
        return speedOfAcceleration(acceleration);
    }

    Status setPointerSpeed(int speed) override {
        const std::lock_guard lock(mutex_);
        const double acceleration = accelerationOfSpeed(speed);
        const std::string text = formatAcceleration(acceleration);
        if (!session_.wayland) {
            Status status = writeKdeConfig(inputFile_, {kMouseGroup}, kX11AccelerationKey, text);
            notify(status);
            return status;
        }
        // Checked before KWin is touched, so that an unreadable file can't leave the running
        // session with a speed the next one won't have.
        if (Status usable = checkKdeConfig(inputFile_); !usable) {
            return usable;
        }
        const Result<std::vector<KWinDevice>> devices = mouseDevices();
        if (!devices) {
            return devices.status();
        }
        // Each device is set in KWin first and saved second, so a speed KWin refuses is not
        // written for that device. An error ends the loop at once: devices already handled keep
        // the new speed, and no signal is sent.
        for (const KWinDevice& device : *devices) {
            BusError error;
            const int result =
                sd_bus_set_property(bus_.get(), kKWinService, device.path.c_str(), kDeviceInterface,
                                    kAccelerationProperty, error.get(), "d", acceleration);
            if (result < 0) {
                return Status::error("KWin refused the pointer speed of " + device.name + ": " +
                                     error.text(result));
            }
            Status saved = writeKdeConfig(inputFile_, groupOf(device), kAccelerationKey, text);
            if (!saved) {
                return saved;
            }
        }
        notify({});
        return {};
    }

    // A missing key is KDE's default of three lines.
    std::optional<int> wheelScrollLines() override {
        const std::lock_guard lock(mutex_);
        const Result<std::optional<std::string>> text =
            readKdeConfig(globalsFile_, {kGlobalsGroup}, kWheelLinesKey);
        if (!text) {
            return std::nullopt;
        }
        // There are two levels here: the result says whether the file could be read, the optional
        // inside it whether the key is there. An empty value counts as a missing key.
        if (!*text || (*text)->empty()) {
            return kKdeDefaultWheelLines;
        }
        const int lines = ini::toInt(**text);
        if (lines <= 0) {
            return std::nullopt;
        }
        return lines;
    }

    Status setWheelScrollLines(int lines) override {
        const std::lock_guard lock(mutex_);
        Status status =
            writeKdeConfig(globalsFile_, {kGlobalsGroup}, kWheelLinesKey, std::to_string(lines));
        notify(status);
        return status;
    }

  private:
    // A missing key is KDE's default: no acceleration change.
    std::optional<int> x11PointerSpeed() const {
        const Result<std::optional<std::string>> text =
            readKdeConfig(inputFile_, {kMouseGroup}, kX11AccelerationKey);
        if (!text) {
            return std::nullopt;
        }
        if (!*text || (*text)->empty()) {
            return kNeutralPointerSpeed;
        }
        const std::optional<double> acceleration = parseAcceleration(**text);
        if (!acceleration) {
            return std::nullopt;
        }
        return speedOfAcceleration(*acceleration);
    }

    // KWin names the device objects by their kernel event node; the list is read again on
    // every use because a replugged mouse comes back under another node.
    Result<std::vector<std::string>> listDevices() {
        // sd-bus allocates the array and every string in it, and the caller frees both. The loop
        // copies a string before freeing it, and ends at once if names is still null.
        char** names = nullptr;
        BusError error;
        const int result = sd_bus_get_property_strv(bus_.get(), kKWinService, kDeviceManagerPath,
                                                    kDeviceManagerInterface, "devicesSysNames",
                                                    error.get(), &names);
        if (result < 0) {
            return Status::error("KWin's input devices cannot be listed: " + error.text(result));
        }
        std::vector<std::string> list;
        for (char** name = names; name != nullptr && *name != nullptr; ++name) {
            list.emplace_back(*name);
            std::free(*name);
        }
        std::free(names);
        return list;
    }

    // The mouse's pointers, at least one, or why there are none.
    Result<std::vector<KWinDevice>> mouseDevices() {
        // Reached only on Wayland, where a missing bus has left its reason in
        // pointerSpeedProblem_.
        if (!bus_) {
            return Status::error(pointerSpeedProblem_);
        }
        const Result<std::vector<std::string>> names = listDevices();
        if (!names) {
            return names.status();
        }
        std::vector<KWinDevice> found;
        for (const std::string& sysName : *names) {
            // A listed name event5 gives the path /org/kde/KWin/InputDevice/event5. The ids are
            // zero until readDevice() fills them, so they are compared only after it returned
            // true.
            KWinDevice device{std::string(kDeviceManagerPath) + '/' + sysName, sysName};
            if (readDevice(device) && device.vendor == session_.mouse.vendor &&
                device.product == session_.mouse.product) {
                found.push_back(std::move(device));
            }
        }
        if (found.empty()) {
            return Status::error("the mouse is not among KWin's pointer devices");
        }
        return found;
    }

    // Vendor, product and name of a device that is a pointer; false for keyboards, touch
    // screens and devices that vanished meanwhile.
    bool readDevice(KWinDevice& device) {
        const char* path = device.path.c_str();
        // sd-bus stores a boolean ('b') as an int, so a bool here would be overwritten past its
        // end.
        int pointer = 0;
        char* name = nullptr;
        // One error object per call, since sd-bus expects an unset one each time.
        BusError e1, e2, e3, e4;
        // The conditions run in order and stop at the first failure. The name comes last because
        // it is the only one that allocates, so returning false leaves nothing to free.
        if (sd_bus_get_property_trivial(bus_.get(), kKWinService, path, kDeviceInterface, "pointer",
                                        e1.get(), 'b', &pointer) < 0 ||
            !pointer ||
            sd_bus_get_property_trivial(bus_.get(), kKWinService, path, kDeviceInterface, "vendor",
                                        e2.get(), 'u', &device.vendor) < 0 ||
            sd_bus_get_property_trivial(bus_.get(), kKWinService, path, kDeviceInterface, "product",
                                        e3.get(), 'u', &device.product) < 0 ||
            sd_bus_get_property_string(bus_.get(), kKWinService, path, kDeviceInterface, "name",
                                       e4.get(), &name) < 0) {
            return false;
        }
        device.name = name;
        std::free(name);
        return true;
    }

    // The device's own group, as KDE's mouse settings module keeps it.
    static KdeGroup groupOf(const KWinDevice& device) {
        // The ids are written in decimal: vendor 0x18f8 and product 0x1286 give
        // [Libinput][6392][4742] followed by the name.
        return {"Libinput", std::to_string(device.vendor), std::to_string(device.product),
                device.name};
    }

    // Without a bus the files are still written; programs read them at the next login.
    void notify(const Status& written) {
        if (written && bus_) {
            sd_bus_emit_signal(bus_.get(), "/KGlobalSettings", "org.kde.KGlobalSettings",
                               "notifyChange", "ii", kSettingsChanged, kSettingsMouse);
            // No event loop runs on this connection here, so a signal still queued is pushed out
            // now.
            sd_bus_flush(bus_.get());
        }
    }

    const KdeSession session_;
    const std::filesystem::path inputFile_;
    const std::filesystem::path globalsFile_;
    // Set only by the constructor, and left empty on X11.
    std::string pointerSpeedProblem_;
    BusPtr bus_;
    // Guards bus_, as an sd-bus connection must not be used by two threads at once, and keeps a
    // speed change over several devices in one piece.
    std::mutex mutex_;
};

}  // namespace

std::unique_ptr<SystemSettings> makeKdeSettings(const KdeSession& session) {
    return std::make_unique<KdeSettings>(session);
}

}  // namespace mdx
