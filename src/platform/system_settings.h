#pragma once

// The two desktop-wide settings a profile carries: the pointer speed, on the 1-20 scale the
// profile files use (10 is the neutral speed), and the lines scrolled per wheel notch. Each
// desktop keeps them in its own place, so there is one backend per desktop, one that keeps them
// in an INI file (the simulated mouse's desktop, tests), and one for desktops we cannot change.
// A value that cannot be read means the desktop should not be changed either.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/command_runner.h"
#include "platform/status.h"

namespace mdx {

constexpr int kNeutralPointerSpeed = 10;
constexpr int kMinPointerSpeed = 1;
constexpr int kMaxPointerSpeed = 20;

class SystemSettings {
  public:
    virtual ~SystemSettings() = default;
    // Which backend this is ("gnome", "kde", "file", "none"), for messages and tests.
    virtual std::string_view name() const = 0;

    virtual std::optional<int> pointerSpeed() = 0;
    virtual Status setPointerSpeed(int speed) = 0;
    virtual std::optional<int> wheelScrollLines() = 0;
    virtual Status setWheelScrollLines(int lines) = 0;
};

// Speed 1-20 onto the desktops' pointer acceleration -1..1: linear on each side of 10 -> 0,
// so 1 -> -1 and 20 -> 1. Speeds outside 1-20 are taken as the nearest end.
double accelerationOfSpeed(int speed);
// The inverse, rounded to the nearest speed.
int speedOfAcceleration(double acceleration);

// An acceleration as the desktops write it ("-0.5", "0.25\n"); trailing blanks are ignored.
std::optional<double> parseAcceleration(std::string_view text);
std::string formatAcceleration(double acceleration);

// GNOME: GSettings org.gnome.desktop.peripherals.mouse speed through the gsettings tool. GNOME
// has no wheel lines setting.
std::unique_ptr<SystemSettings> makeGnomeSettings(std::shared_ptr<CommandRunner> runner);

// KDE Plasma: kcminputrc [Mouse] XLbInptPointerAcceleration and kdeglobals [KDE]
// WheelScrollLines in configDir; running applications are told through D-Bus (best effort).
std::unique_ptr<SystemSettings> makeKdeSettings(std::filesystem::path configDir,
                                                std::shared_ptr<CommandRunner> runner);

// An INI file with section "Desktop", keys "MouseSpeed" and "WheelScrollLines"; missing keys
// read as the usual desktop defaults (10 and 3).
std::unique_ptr<SystemSettings> makeFileSettings(std::filesystem::path file);

// A desktop we do not know: nothing can be read, nothing is changed.
std::unique_ptr<SystemSettings> makeUnsupportedSettings();

// The backend for the desktop named by an XDG_CURRENT_DESKTOP value (a colon-separated list).
std::unique_ptr<SystemSettings> systemSettingsFor(std::string_view currentDesktop,
                                                  std::filesystem::path kdeConfigDir,
                                                  std::shared_ptr<CommandRunner> runner);

// systemSettingsFor the running session ($XDG_CURRENT_DESKTOP, $XDG_CONFIG_HOME or ~/.config).
std::unique_ptr<SystemSettings> desktopSystemSettings();

}  // namespace mdx
