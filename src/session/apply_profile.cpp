#include "session/apply_profile.h"

#include <string>
#include <utility>
#include <vector>

#include "device/apply_plan.h"
#include "device/commands.h"
#include "device/device_link.h"
#include "ini/ini.h"
#include "profile/init_settings.h"
#include "profile/pointer_speed.h"
#include "profile/profile_io.h"

namespace mdx {

namespace {

// Everything the apply stores as one replacement of config.ini: the bytes are those of the
// separate writes in this order.
Status storeApplied(const std::filesystem::path& configPath, int currentConfig,
                    const MouseProfile& profile, std::span<const ini::Write> storedFirst) {
    std::vector<ini::Write> writes(storedFirst.begin(), storedFirst.end());
    writes.push_back(currentConfigWrite(currentConfig));
    for (const int number : {kAppliedConfig, currentConfig}) {
        const std::vector<ini::Write> section = profileWrites(number, profile);
        writes.insert(writes.end(), section.begin(), section.end());
    }
    return ini::writeStrings(configPath, writes);
}

// What the runtime and the painters read of the profile being sent.
void recordApplied(const MouseProfile& profile, ActionState& state, AppliedState& applied) {
    for (std::size_t button = 0; button < kButtonCount; ++button) {
        const MouseFunction function = mouseFunctionOf(profile.buttonFunction[button]);
        state.dpiButton[button].store(function.dpiButton ? 1 : 0);
        state.pollingButton[button].store(function.pollingButton ? 1 : 0);
    }
    for (std::size_t stage = 0; stage < kDpiStageCount; ++stage) {
        applied.stageDpiCode[stage].store(dpiCodeOf(profile.dpiSet[stage]));
    }
    applied.appliedLedStatus.store(profile.ledStatus);
}

void setDesktop(const MouseProfile& profile, ApplyTargets& targets) {
    if (targets.notifier != nullptr) {
        targets.notifier->requestRepaint();
    }
    // Not wrapped to a byte: a wheelSpeed of 255 from an edited file would stop the wheel.
    DesktopOutcome desktop = setDesktopSettings(
        targets.settings, pointerSpeedOfStep(profile.pointerSpeed), profile.wheelSpeed + 1);
    if (targets.desktop != nullptr) {
        *targets.desktop = std::move(desktop);
    }
}

Status refused(std::size_t position, const PlannedReport& report) {
    return Status::error("the mouse refused report " + std::to_string(position + 1) + " of " +
                         std::to_string(kApplyReportCount) + " (" + describePlannedReport(report) +
                         ")");
}

// A refusal comes first, as the mouse is then out of step with the file; a failed write is added.
Status outcome(const Status& sent, const Status& stored) {
    if (!sent) {
        return stored ? sent
                      : Status::error(sent.message() +
                                      ", and the profile was not stored: " + stored.message());
    }
    if (!stored) {
        return Status::error("the profile was sent but not stored: " + stored.message());
    }
    return {};
}

}  // namespace

Status applyProfile(const std::filesystem::path& configPath, int currentConfig,
                    const MouseProfile& profile, ApplyTargets& targets,
                    std::span<const ini::Write> storedFirst) {
    recordApplied(profile, targets.actionState, targets.applied);
    const bool refusalsCount = targets.device.connected() && targets.mousePlugged;
    const ApplyPlan plan = planApply(profile);
    Status sent;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        // The desktop follows the mouse's settings; the fire time has always gone out after it.
        if (plan[i].patch.command() == Command::FireTime) {
            setDesktop(profile, targets);
        }
        if (!targets.device.sendReport(plan[i].patch) && refusalsCount && sent) {
            sent = refused(i, plan[i]);
        }
    }
    return outcome(sent, storeApplied(configPath, currentConfig, profile, storedFirst));
}

std::string storedWithoutMouseMessage(int currentConfig, bool desktopSet) {
    return "profile " + std::to_string(currentConfig) + " is stored" +
           (desktopSet ? " and set on the desktop" : "") + "; nothing reached the mouse";
}

DesktopOutcome exitDevice(DeviceLink& device, SystemSettings& settings) {
    // The program ends either way; a mouse that refuses the exit report is left as it is.
    static_cast<void>(device.sendReport(encodeExit()));
    return setNeutralPointerSpeed(settings);
}

}  // namespace mdx
