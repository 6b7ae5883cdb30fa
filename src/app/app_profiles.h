#pragma once

// The rules of the profiles that follow the application in front, as the window edits them,
// and how the window reads and stores them.

#include <functional>
#include <string>
#include <vector>

#include "base/status.h"

namespace mdx::app {

struct AppRule {
    std::string id;   // an application id, matched without regard to case
    int profile = 1;  // 1-5

    bool operator==(const AppRule&) const = default;
};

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
