#pragma once

// The JSON object of `show --json`.

#include <nlohmann/json.hpp>

#include "profile/mouse_profile.h"
#include "profile/ui_language.h"

namespace mdx::cli {

nlohmann::ordered_json profileJson(const MouseProfile& profile);

// {"currentConfig", "uiLanguage", "profile"}.
nlohmann::ordered_json showJson(int currentConfig, UiLanguage uiLanguage,
                                const MouseProfile& profile);

}  // namespace mdx::cli
