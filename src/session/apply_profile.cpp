#include "session/apply_profile.h"

#include <optional>
#include <string>
#include <vector>

#include "device/commands.h"
#include "device/device_link.h"
#include "platform/ini.h"
#include "profile/profile_io.h"

namespace mdx {

namespace {

// Steps 1 and 2, "CurConfig" and the applied profile, as one replacement of the file: the
// bytes are those of the separate writes in order.
Status saveCurrentConfigAndAppliedProfile(const std::filesystem::path& configPath,
                                          int currentConfig, const MouseProfile& profile) {
    std::vector<ini::Write> writes{{"Init", "CurConfig", std::to_string(currentConfig)}};
    const std::vector<ini::Write> applied = profileWrites(kAppliedConfig, profile);
    writes.insert(writes.end(), applied.begin(), applied.end());
    return ini::writeStrings(configPath, writes);
}

void sendButtonFunctions(const MouseProfile& profile, DeviceLink& device, ActionState& state) {
    for (int button = 0; button < kButtonCount; ++button) {
        const auto i = static_cast<std::size_t>(button);
        const ButtonFunction code = profile.buttonFunction[i];
        const MouseFunction function = mouseFunctionOf(code);
        state.dpiButton[i].store(function.dpiButton ? 1 : 0);
        state.pollingButton[i].store(function.pollingButton ? 1 : 0);
        device.sendReport(encodeButtonFunction(button, code));
    }
}

void sendDpiStages(const MouseProfile& profile, DeviceLink& device, AppliedState& applied) {
    for (int stage = 0; stage < kDpiStageCount; ++stage) {
        const auto i = static_cast<std::size_t>(stage);
        applied.stageDpiCode[i].store(dpiCodeOf(profile.dpiSet[i]));
        device.sendReport(encodeDpiStage(profile, stage));
    }
}

// A setting is changed only when it can be read, and left alone when it already has the value:
// each change costs the desktop a settings write and a notification of every program. A setting
// the desktop refuses leaves the mouse's part of the apply done.
void setPointerSpeed(SystemSettings& settings, int speed) {
    const std::optional<int> current = settings.pointerSpeed();
    if (current && *current != speed) {
        static_cast<void>(settings.setPointerSpeed(speed));
    }
}

void setDesktopSettings(const MouseProfile& profile, SystemSettings& settings) {
    setPointerSpeed(settings, pointerSpeedOfStep(profile.pointerSpeed));
    // Not wrapped to a byte: a wheelSpeed of 255 from an edited file would stop the wheel.
    const int lines = profile.wheelSpeed + 1;
    const std::optional<int> current = settings.wheelScrollLines();
    if (current && *current != lines) {
        static_cast<void>(settings.setWheelScrollLines(lines));
    }
}

}  // namespace

Status applyProfile(const std::filesystem::path& configPath, int currentConfig,
                    const MouseProfile& profile, ApplyTargets& targets) {
    Status stored = saveCurrentConfigAndAppliedProfile(configPath, currentConfig, profile);
    sendButtonFunctions(profile, targets.device, targets.actionState);
    targets.device.sendReport(encodeWheel(profile.wheelStatus));
    sendDpiStages(profile, targets.device, targets.applied);
    targets.applied.appliedLedStatus.store(profile.ledStatus);
    targets.device.sendReport(encodeLed(profile.ledStatus));
    if (targets.notifier != nullptr) {
        targets.notifier->requestRepaint();
    }
    setDesktopSettings(profile, targets.settings);
    targets.device.sendReport(encodeFireTime(profile.fireTime));
    Status current = saveProfile(configPath, currentConfig, profile);
    return stored ? current : stored;
}

void exitDevice(DeviceLink& device, SystemSettings& settings) {
    device.sendReport(encodeExit());
    setPointerSpeed(settings, kNeutralPointerSpeed);
}

}  // namespace mdx
