#pragma once

// The session bus service of a resident instance: the name org.mdxgmouse.Mouse1 with the
// object and interface of mouse_bus, whose properties show the ResidentState and whose methods
// hand their work to a ResidentHost. It is served with sd-bus on a thread of its own that
// blocks in poll() on the bus connection and on an eventfd that publish() and the destructor
// signal; nothing wakes it while the bus and the state are quiet.

#include <memory>
#include <string>

#include "base/status.h"
#include "session/resident_state.h"

namespace mdx {

class AppProfileSwitcher;

// The connection, its thread and the state they announce.
struct ServedBus;

class MouseService final : public ResidentStateListener {
  public:
    // Connects to the bus at address ("unix:path=..."), or to the user's session bus when
    // address is empty, and takes the service's name with initial as the properties. Fails,
    // saying why in one sentence, when there is no session bus or another instance owns the
    // name: the instance then carries on without the service. The host is called on the
    // service's thread and must outlive the service. applications: where SetActiveApplication
    // goes and what ActiveApplication reads, set before the name is taken since a desktop's
    // script tells the window in front as soon as the name appears; null: SetActiveApplication
    // is accepted and does nothing, ActiveApplication is "". It must outlive the service.
    static Result<std::unique_ptr<MouseService>> start(ResidentHost& host,
                                                       const ResidentState& initial,
                                                       const std::string& address = {},
                                                       AppProfileSwitcher* applications = nullptr);
    // Sends what is still queued (a reply to Quit among it), gives up the name and ends the
    // thread. Must not be destroyed from within a ResidentHost call.
    ~MouseService() override;
    MouseService(const MouseService&) = delete;
    MouseService& operator=(const MouseService&) = delete;

    // The state now: the properties that differ from what was announced last are announced
    // in one PropertiesChanged signal. Any thread, a ResidentHost call included; it never
    // waits for the bus (the service's thread sends the signal).
    void publish(const ResidentState& state);
    // A ResidentStateListener: publishes after.
    void stateChanged(const ResidentState& before, const ResidentState& after,
                      ChangeSource source) override;

    // "en" or "cn", as the Language property says it.
    static std::string_view languageName(UiLanguage language);

  private:
    explicit MouseService(std::unique_ptr<ServedBus> served);

    std::unique_ptr<ServedBus> served_;
};

}  // namespace mdx
