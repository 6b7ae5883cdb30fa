#pragma once

// The reports that make the mouse match a profile, decided before any is sent: the eight button
// functions, the wheel, the four DPI stages, the LED and the fire time, in the order the mouse
// has always been sent them. The sender goes through them in order and can name the one the
// mouse refused.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "device/commands.h"
#include "device/feature_report.h"
#include "profile/mouse_profile.h"

namespace mdx {

struct PlannedReport {
    ReportPatch patch;
    // What the report sets, for a user: "the wheel", or "the function of button" with number 3.
    // Numbers count from 1; 0 means a setting of which there is one.
    std::string_view subject;
    int number = 0;
};

inline constexpr std::size_t kApplyReportCount = kButtonCount + 1 + kDpiStageCount + 1 + 1;
using ApplyPlan = std::array<PlannedReport, kApplyReportCount>;

constexpr ApplyPlan planApply(const MouseProfile& profile) {
    ApplyPlan plan{};
    std::size_t next = 0;
    for (int button = 0; button < kButtonCount; ++button) {
        const ButtonFunction code = profile.buttonFunction[static_cast<std::size_t>(button)];
        plan[next++] = {encodeButtonFunction(button, code), "the function of button", button + 1};
    }
    plan[next++] = {encodeWheel(profile.wheelStatus), "the wheel", 0};
    for (int stage = 0; stage < kDpiStageCount; ++stage) {
        plan[next++] = {encodeDpiStage(profile, stage), "DPI stage", stage + 1};
    }
    plan[next++] = {encodeLed(profile.ledStatus), "the LED", 0};
    plan[next++] = {encodeFireTime(profile.fireTime), "the fire time", 0};
    return plan;
}

// "the function of button 3", "DPI stage 2", "the LED".
std::string describePlannedReport(const PlannedReport& report);

static_assert(kApplyReportCount == 15);
static_assert(planApply(MouseProfile{})[7].patch.command() == Command::ButtonFunction);
static_assert(planApply(MouseProfile{})[8].patch.command() == Command::Wheel);
static_assert(planApply(MouseProfile{})[12].number == kDpiStageCount);
static_assert(planApply(MouseProfile{})[14].patch.command() == Command::FireTime);

}  // namespace mdx
