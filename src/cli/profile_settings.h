#pragma once

// The settings of a profile by name, as `set NAME=VALUE` changes them: the words and ranges of
// each value and the window's rules for the DPI stages.

#include <span>
#include <string>
#include <string_view>

#include "base/status.h"
#include "profile/mouse_profile.h"

namespace mdx::cli {

// The names of the settings, in the order help lists them.
std::span<const std::string_view> settingNames();

// What VALUE may be for setting `name` ("on, off", "1-10", ...); empty for an unknown name.
std::string settingValues(std::string_view name);

// Applies one "NAME=VALUE" to profile. On a bad name or value returns why, naming the valid
// names or values, and leaves profile as it was.
Status applySetting(MouseProfile& profile, std::string_view assignment);

}  // namespace mdx::cli
