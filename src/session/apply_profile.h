#pragma once

// applyProfile: makes the mouse and the desktop match a profile. It sends the mouse fifteen
// feature reports in a fixed order, sets the desktop's pointer speed and wheel lines, then
// records the current profile number and stores the profile as the applied one ("Config6") and
// as the current one. The applied state it leaves behind is read by the runtime and the
// painters.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "base/status.h"
#include "desktop/desktop_outcome.h"
#include "desktop/system_settings.h"
#include "ini/ini.h"
#include "macro/notifier.h"
#include "profile/mouse_profile.h"
#include "runtime/action_state.h"

namespace mdx {

class DeviceLink;

// What the last apply sent, for the painters.
struct AppliedState {
    // The DPI code sent for each stage; the main page shows the DPI of the current one.
    std::array<std::atomic<std::uint8_t>, kDpiStageCount> stageDpiCode{};
    // ledStatus as sent; the colour page's LED preview follows it.
    std::atomic<std::uint8_t> appliedLedStatus = 0;
};

// Everything an apply changes besides config.ini.
struct ApplyTargets {
    DeviceLink& device;
    SystemSettings& settings;
    ActionState& actionState;
    AppliedState& applied;
    Notifier* notifier = nullptr;       // asked for a repaint once the mouse has the settings
    DesktopOutcome* desktop = nullptr;  // receives the desktop settings that were not set
    // False while a mouse that is unplugged (the simulated one) is still linked: its refusals
    // are expected and fail nothing.
    bool mousePlugged = true;
};

// Runs every step whatever fails on the way: reports go out without a mouse being there to take
// them, and a desktop setting that cannot be read is left alone. Fails when a plugged-in mouse
// refused a report (naming the first one refused) or config.ini could not be written, saying
// which. Everything it stores goes into config.ini as one replacement, after the reports (the
// mouse does not wait for the disk); storedFirst holds what the caller changes with the apply
// (a DPI stage chosen for it), stored in that replacement ahead of the apply's own writes.
Status applyProfile(const std::filesystem::path& configPath, int currentConfig,
                    const MouseProfile& profile, ApplyTargets& targets,
                    std::span<const ini::Write> storedFirst = {});

// What an apply that no mouse took says: the profile is stored (and set on the desktop when
// desktopSet), but the mouse still has its old settings.
std::string storedWithoutMouseMessage(int currentConfig, bool desktopSet);

// The device part of the stop sequence: the exit report (when a mouse is connected), then the
// pointer speed back to 10 when the desktop's speed can be read. The wheel lines stay.
DesktopOutcome exitDevice(DeviceLink& device, SystemSettings& settings);

}  // namespace mdx
