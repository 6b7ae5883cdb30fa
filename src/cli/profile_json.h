#pragma once

// The JSON object of `show --json`.

#include <nlohmann/json.hpp>

#include "profile/mouse_profile.h"

namespace mdx::cli {

nlohmann::json profileJson(const MouseProfile& profile);

// {"currentConfig", "uiLanguage", "profile"}.
nlohmann::json showJson(int currentConfig, int uiLanguage, const MouseProfile& profile);

}  // namespace mdx::cli
