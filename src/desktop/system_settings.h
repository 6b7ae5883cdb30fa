#pragma once

// The two desktop-wide settings a profile carries: the pointer speed, on the 1-20 scale the
// profile files use (10 is the neutral speed), and the lines scrolled per wheel notch. Each
// desktop keeps them in its own place, so there is one backend per desktop, one that keeps them
// in an INI file (the simulated mouse's desktop, tests), and one for desktops we cannot change.
// The backends serialise their own calls: applies and the exit run on whichever thread asks.
// A value that cannot be read means the desktop should not be changed either.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"

namespace mdx {

constexpr int kNeutralPointerSpeed = 10;
constexpr int kMinPointerSpeed = 1;
constexpr int kMaxPointerSpeed = 20;

// What the chosen backend can set, for the log and the check command. An empty problem means the
// setting can be changed.
struct DesktopSupport {
    std::string family;  // "GNOME", "KDE Plasma (Wayland)", "X11", ...
    std::string pointerSpeedProblem;
    std::string wheelLinesProblem;

    bool canSetPointerSpeed() const { return pointerSpeedProblem.empty(); }
    bool canSetWheelLines() const { return wheelLinesProblem.empty(); }
};

// The USB ids of the mouse whose pointer devices a per-device backend changes.
struct MouseIds {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
};

class SystemSettings {
  public:
    virtual ~SystemSettings() = default;
    // Which backend this is ("gsettings", "kwin", "kde-x11", "xinput", "file", "none"), for
    // messages and tests.
    virtual std::string_view name() const = 0;
    // What this backend can change on this desktop and, for what it cannot, why.
    virtual DesktopSupport support() const = 0;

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

// An INI file with section "Desktop", keys "MouseSpeed" and "WheelScrollLines"; missing keys
// read as the usual desktop defaults (10 and 3). Only the simulated mouse and tests use it.
std::unique_ptr<SystemSettings> makeFileSettings(std::filesystem::path file);

// A desktop whose settings cannot be changed: nothing can be read, nothing is changed, and
// support() gives the reasons.
std::unique_ptr<SystemSettings> makeUnsupportedSettings(std::string family,
                                                        std::string pointerSpeedProblem,
                                                        std::string wheelLinesProblem);

}  // namespace mdx
