#pragma once

// The reports the simulated mouse takes for an apply of a stored profile, composed from the
// profile by the device layer's plan, for checking a report log byte for byte. Every apply ends
// with the fire time, which writes all eight bytes, so the bytes of an apply after another depend
// on its own profile alone.

#include <filesystem>
#include <string>
#include <vector>

#include "device/apply_plan.h"
#include "device/feature_report.h"
#include "device/simulated_mouse.h"
#include "profile/profile_io.h"
#include "support/literal_bytes.h"

namespace mdx::test {

inline std::vector<std::string> composedApply(const std::filesystem::path& config, int number) {
    const MouseProfile profile = loadProfile(config, number, false, UiLanguage::english());
    FeatureReport report(SimulatedMouse::kReportLength);
    std::vector<std::string> sent;
    for (const PlannedReport& planned : planApply(profile)) {
        report.apply(planned.patch);
        sent.push_back(hex(report.report()));
    }
    return sent;
}

}  // namespace mdx::test
