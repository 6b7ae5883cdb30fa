#pragma once

// What the application profiles decide at each focus change, without threads or clocks: the
// switcher feeds it the changes and its timer, tests feed it times of their own.

#include <chrono>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "desktop/focus_source.h"
#include "profile/app_profiles.h"

namespace mdx {

// How long the application in front must stay before its rule counts: Alt+Tab through windows
// applies nothing on the way.
inline constexpr std::chrono::milliseconds kFocusSettle{300};
inline constexpr std::size_t kRecentApplications = 10;

// The name a rule for this application would use: the first the desktop gave of the X11 class,
// the X11 instance, the Wayland app_id and the executable's file name.
std::string applicationId(const FocusedApplication& application);

class AppSwitchPlan {
  public:
    using Clock = std::chrono::steady_clock;

    explicit AppSwitchPlan(std::chrono::milliseconds settle = kFocusSettle) : settle_(settle) {}

    // The application in front changed at now; settle() is due at the deadline returned.
    Clock::time_point focusChanged(FocusedApplication application, Clock::time_point now);
    // When settle() is due; nothing while no change waits.
    std::optional<Clock::time_point> deadline() const { return deadline_; }

    struct Context {
        const AppProfiles& profiles;
        int currentProfile = 1;
        // Why no profile may be switched now (a recording, unapplied edits); empty: free.
        std::string blocked;
    };
    struct Step {
        std::optional<int> apply;            // the profile to select and apply
        std::vector<std::string> problems;   // bad rules, each said once
        std::optional<std::string> blocked;  // why nothing switched, said once in a row
    };
    // The change has settled: what to do about it.
    Step settle(const Context& context);

    std::string frontId() const { return applicationId(front_); }
    // Most recent first, each application once.
    const std::deque<FocusedApplication>& recent() const { return recent_; }

  private:
    void remember(const FocusedApplication& application);

    const std::chrono::milliseconds settle_;
    FocusedApplication front_;
    std::optional<Clock::time_point> deadline_;
    std::deque<FocusedApplication> recent_;
    // The profile current before the first switch; empty while no rule switched.
    std::optional<int> before_;
    std::set<std::string> said_;
    std::string lastBlocked_;
};

}  // namespace mdx
