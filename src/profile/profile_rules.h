#pragma once

// The window's rules for editing a profile, shared by every editor of it: the DPI stages and the
// primary click.

#include <array>
#include <optional>

#include "profile/mouse_profile.h"

namespace mdx {

// Switching DPI stage `stage` (0-3) on or off. Switching off the current stage moves dpiLevel
// to the next enabled stage after it (after 3 comes 0). Returns false, changing nothing, when
// it is the only enabled stage.
bool switchDpiStage(MouseProfile& profile, int stage, bool on);

// Makes `stage` current; false, changing nothing, when it is switched off.
bool selectDpiStage(MouseProfile& profile, int stage);

// When `before` had a primary click on some button and `after` has none, the lowest such button
// of `before` (0-7): the edit took the last primary click away.
std::optional<int> lostPrimaryClick(const std::array<ButtonFunction, kButtonCount>& before,
                                    const std::array<ButtonFunction, kButtonCount>& after);

}  // namespace mdx
