#pragma once

// The settings of a profile by name, as `set NAME=VALUE` changes them: the words and ranges of
// each value and the window's rules for the DPI stages.

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "cli/function_names.h"
#include "profile/mouse_profile.h"

namespace mdx::cli {

// The names of the settings, in the order help lists them.
std::span<const std::string_view> settingNames();

// What VALUE may be for setting `name` ("on, off", "1-10", ...); empty for an unknown name.
std::string settingValues(std::string_view name);

// Gives the function names when a button's value needs them (they are read from the skins).
using FunctionNamesSource = std::function<const FunctionNames&()>;

// Applies one "NAME=VALUE" to profile. On a bad name or value returns why, naming the valid
// names or values, and leaves profile as it was.
std::string applySetting(MouseProfile& profile, std::string_view assignment,
                         const FunctionNamesSource& functionNames);

}  // namespace mdx::cli
