#pragma once

// The rules of the profiles that follow the application in front (mdx::AppRule), as the window
// edits them, and how the window reads and stores them.

#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "profile/app_profiles.h"

namespace mdx::app {

struct AppRules {
    bool enabled = false;
    std::vector<AppRule> rules;  // in the order shown
    // The ids of the applications recently in front, the latest first: offered, never stored.
    std::vector<std::string> recent;

    bool operator==(const AppRules&) const = default;
};

struct AppRulesAccess {
    std::function<AppRules()> load;
    // Stores the rules and the switch; a failure's message is shown in the dialog, which
    // stays open.
    std::function<Status(const AppRules&)> save;
};

}  // namespace mdx::app
