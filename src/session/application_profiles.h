#pragma once

// Application profiles on a resident session: the switcher, fed by the focus source of the
// desktop while [Options] AppProfiles is on and rules exist, and by the bus service's
// SetActiveApplication; each switch is what the service's ApplyProfile does, with the source
// Application.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "desktop/desktop_session.h"
#include "session/app_profile_switcher.h"
#include "session/focus_sources.h"
#include "session/session.h"

namespace mdx {

class ApplicationProfiles {
  public:
    // Selects and applies a profile, returning when it is applied; `run` gives
    // applyProfileCall, the window its own profile choice (which ends with the window).
    using Apply = std::function<ServiceReply(int profile)>;

    // Starts no source: refresh() does, once the bus service is up, since the KWin script tells
    // the service the window in front as soon as it runs.
    ApplicationProfiles(Session& session, DesktopFamily family, FocusSourceMakers makers,
                        Apply apply, std::string busAddress = {},
                        std::chrono::milliseconds settle = kFocusSettle);
    // Stops the source first, then the switcher.
    ~ApplicationProfiles();

    AppProfileSwitcher& switcher() { return switcher_; }
    // At start and after config.ini changed (the service's Reload): the source starts or stops
    // as the switch and the rules say now. Bad rules and the reason no source started go to
    // standard error, each once. Any thread.
    void refresh();

  private:
    Session& session_;
    const DesktopFamily family_;
    const FocusSourceMakers makers_;
    const std::string busAddress_;
    AppProfileSwitcher switcher_;
    std::mutex sourceLock_;
    std::unique_ptr<FocusSource> source_;  // guarded by sourceLock_
    std::string lastFailure_;              // guarded by sourceLock_
};

// The instance's host for the bus service, with the focus source following each Reload (which
// `apps on|off` and `apps set` ask for).
class AppProfilesHost final : public ResidentHost {
  public:
    AppProfilesHost(ResidentHost& instance, ApplicationProfiles& applications)
        : instance_(instance), applications_(applications) {}

    ServiceReply applyProfile(int profile) override { return instance_.applyProfile(profile); }
    ServiceReply setDpiStage(int stage) override { return instance_.setDpiStage(stage); }
    ServiceReply reload() override {
        ServiceReply reply = instance_.reload();
        applications_.refresh();
        return reply;
    }
    ServiceReply showWindow() override { return instance_.showWindow(); }
    ServiceReply quit() override { return instance_.quit(); }

  private:
    ResidentHost& instance_;
    ApplicationProfiles& applications_;
};

}  // namespace mdx
