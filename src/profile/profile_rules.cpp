/*
 * Edits the DPI stages of a profile in memory and looks for a primary click lost between two
 * button layouts. The stage functions use their stage as an array index without checking it, so
 * the caller must pass 0-3.
 */
#include "profile/profile_rules.h"

#include <algorithm>

#include "profile/function_table.h"

namespace mdx {

bool switchDpiStage(MouseProfile& profile, int stage, bool on) {
    if (on || profile.dpiEnabled[stage] == 0) {
        profile.dpiEnabled[stage] = on ? 1 : 0;
        return true;
    }
    const std::uint8_t was = profile.dpiEnabled[stage];
    profile.dpiEnabled[stage] = 0;
    // The flag is cleared before the search, so only the other stages can count as enabled.
    if (std::ranges::none_of(profile.dpiEnabled, [](std::uint8_t flag) { return flag != 0; })) {
        // Also when the current stage was another, already switched-off one (an edited file).
        profile.dpiEnabled[stage] = was;
        return false;
    }
    if (profile.dpiLevel != stage) {
        return true;
    }
    // Another stage is enabled, so this ends within three steps.
    do {
        // With flags 1, 0, 0, 1 and level 3, switching off 3 gives (3 + 1) % 4 = 0, which is
        // enabled.
        profile.dpiLevel = (profile.dpiLevel + 1) % kDpiStageCount;
    } while (profile.dpiEnabled[profile.dpiLevel] == 0);
    return true;
}

bool selectDpiStage(MouseProfile& profile, int stage) {
    if (profile.dpiEnabled[stage] == 0) {
        return false;
    }
    profile.dpiLevel = stage;
    return true;
}

std::optional<int> lostPrimaryClick(const std::array<ButtonFunction, kButtonCount>& before,
                                    const std::array<ButtonFunction, kButtonCount>& after) {
    if (std::ranges::find(after, kPrimaryClick) != after.end()) {
        return std::nullopt;
    }
    const auto held = std::ranges::find(before, kPrimaryClick);
    if (held == before.end()) {
        return std::nullopt;
    }
    return static_cast<int>(held - before.begin());
}

}  // namespace mdx
