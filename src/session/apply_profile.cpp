#include "session/apply_profile.h"

#include <string>
#include <utility>
#include <vector>

#include "device/commands.h"
#include "device/device_link.h"
#include "platform/ini.h"
#include "profile/profile_io.h"

namespace mdx {

namespace {

// The first writes of an apply, "CurConfig" and the applied profile, as one replacement of the
// file: the bytes are those of the separate writes in order.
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
    // Not wrapped to a byte: a wheelSpeed of 255 from an edited file would stop the wheel.
    DesktopOutcome desktop = setDesktopSettings(
        targets.settings, pointerSpeedOfStep(profile.pointerSpeed), profile.wheelSpeed + 1);
    if (targets.desktop != nullptr) {
        *targets.desktop = std::move(desktop);
    }
    targets.device.sendReport(encodeFireTime(profile.fireTime));
    Status current = saveProfile(configPath, currentConfig, profile);
    return stored ? current : stored;
}

std::string storedWithoutMouseMessage(int currentConfig, bool desktopSet) {
    return "profile " + std::to_string(currentConfig) + " is stored" +
           (desktopSet ? " and set on the desktop" : "") + "; nothing reached the mouse";
}

DesktopOutcome exitDevice(DeviceLink& device, SystemSettings& settings) {
    device.sendReport(encodeExit());
    return setNeutralPointerSpeed(settings);
}

}  // namespace mdx
