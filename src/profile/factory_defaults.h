#pragma once

// The factory state of the five user profiles: profile 1 is built in, profiles 2-5 come from
// the factory sections of config.ini.

#include <cstdint>
#include <filesystem>

#include "base/status.h"
#include "profile/mouse_profile.h"
#include "profile/ui_language.h"

namespace mdx {

// Factory profile 1. macroMode is not part of it: the caller's value is kept.
MouseProfile factoryProfile1(std::int32_t macroMode);

// Writes factory profile 1 into "Config1", then the factory sections of profiles 5, 4, 3 and 2
// into "Config5" ... "Config2", as one replacement of the file: a failure leaves every profile
// as it was. Profile 5 comes from "CfgReset_EN5" when uiLanguage is exactly 1.
Status writeFactoryProfiles(const std::filesystem::path& configPath, UiLanguage uiLanguage,
                            std::int32_t macroMode);

}  // namespace mdx
