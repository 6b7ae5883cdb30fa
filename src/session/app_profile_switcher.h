#pragma once

// Application profiles at work: told of each change of the application in front (by a focus
// source or the bus service), it waits for the change to settle, then selects and applies the
// profile of the application's rule, or the one current before the first switch when the
// application has none. A thread of its own sleeps on a condition variable until the deadline
// of a change; without a change it sleeps until the next one.

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "session/app_switch_plan.h"

namespace mdx {

struct SwitchHooks {
    // The profile current now.
    std::function<int()> currentProfile;
    // Selects and applies profile; returns when it is applied.
    std::function<void(int profile)> apply;
    // A hand-edited rule that is ignored, once each.
    std::function<void(std::string_view message)> sayProblem;
};

class AppProfileSwitcher {
  public:
    // The rules are read from configPath at each settled change (the INI parse cache keeps that
    // cheap), so an edit counts from the next change on.
    AppProfileSwitcher(std::filesystem::path configPath, SwitchHooks hooks,
                       std::chrono::milliseconds settle = kFocusSettle);
    // Waits for an apply under way.
    ~AppProfileSwitcher();
    AppProfileSwitcher(const AppProfileSwitcher&) = delete;
    AppProfileSwitcher& operator=(const AppProfileSwitcher&) = delete;

    // Any thread; returns at once.
    void focusChanged(FocusedApplication application);
    FocusListener listener() {
        return [this](const FocusedApplication& application) { focusChanged(application); };
    }
    // The window's reason not to switch now (a macro being recorded, unapplied edits), asked on
    // the switcher's thread when a switch is due; an empty text lets it switch. tell hears the
    // reason when it holds a switch, once until a switch happens or the reason changes.
    void setBlocker(std::function<std::string()> blocker,
                    std::function<void(std::string_view reason)> tell);

    // The id of the application in front, "" when none is known.
    std::string frontId() const;
    // The applications in front lately, most recent first.
    std::vector<FocusedApplication> recent() const;

  private:
    void run();

    const std::filesystem::path configPath_;
    const SwitchHooks hooks_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    AppSwitchPlan plan_;                                 // guarded by lock_
    std::function<std::string()> blocker_;               // guarded by lock_
    std::function<void(std::string_view)> tellBlocked_;  // guarded by lock_
    bool stopping_ = false;                              // guarded by lock_
    std::thread thread_;
};

// The file name of /proc/PID/exe under procRoot, "" when it cannot be read.
std::string executableOfProcess(const std::filesystem::path& procRoot, int pid);

}  // namespace mdx
