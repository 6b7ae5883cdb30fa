/*
 * Decides which profile a settled focus change calls for. focusChanged stores the application and
 * restarts the deadline; settle consumes it, updates the recent list and weighs rule, remembered
 * profile and blocker. The caller must serialize calls, as nothing here locks.
 */
#include "session/app_switch_plan.h"

#include <algorithm>

namespace mdx {

std::string applicationId(const FocusedApplication& application) {
    for (const std::string* name : {&application.wmClass, &application.wmInstance,
                                    &application.appId, &application.executable}) {
        if (!name->empty()) {
            return *name;
        }
    }
    return {};
}

AppSwitchPlan::Clock::time_point AppSwitchPlan::focusChanged(FocusedApplication application,
                                                             Clock::time_point now) {
    front_ = std::move(application);
    deadline_ = now + settle_;
    return *deadline_;
}

void AppSwitchPlan::remember(const FocusedApplication& application) {
    if (applicationId(application).empty()) {
        return;
    }
    // Removing the equal entry first moves a returning application to the front without
    // duplicating it.
    std::erase(recent_, application);
    recent_.push_front(application);
    if (recent_.size() > kRecentApplications) {
        recent_.pop_back();
    }
}

AppSwitchPlan::Step AppSwitchPlan::settle(const Context& context) {
    deadline_.reset();
    remember(front_);
    Step step;
    for (const std::string& problem : context.profiles.problems) {
        // insert reports true only for a text not yet in the set, so a repeated problem is
        // dropped.
        if (said_.insert(problem).second) {
            step.problems.push_back(problem);
        }
    }
    if (!context.profiles.enabled || context.profiles.rules.empty()) {
        before_.reset();
        return step;
    }
    const std::optional<int> rule = context.profiles.profileFor(
        {front_.wmClass, front_.wmInstance, front_.appId, front_.executable});
    const std::optional<int> wanted = rule ? rule : before_;
    // With no rule and nothing to return to, or with the wanted profile already current, no switch
    // is needed.
    if (!wanted || *wanted == context.currentProfile) {
        if (!rule) {
            before_.reset();
        }
        return step;
    }
    if (!context.blocked.empty()) {
        if (context.blocked != lastBlocked_) {
            lastBlocked_ = context.blocked;
            step.blocked = context.blocked;
        }
        return step;
    }
    lastBlocked_.clear();
    if (rule) {
        // Only the first switch records the profile to return to. From profile 2, rules for 5 and
        // then 3 keep 2 here, and an application without a rule brings 2 back.
        before_ = before_.value_or(context.currentProfile);
    } else {
        before_.reset();
    }
    step.apply = wanted;
    return step;
}

}  // namespace mdx
