#pragma once

// The window as the resident instance: the host of the bus service's calls, the tray's profile
// choice and the state the tray shows. The service calls come on its own thread and are carried
// out on the window's thread; the caller waits for the reply without holding up that thread, so
// a window that is ending (and stops the service) answers the waiting calls instead of waiting
// for them.

#include <QObject>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "session/resident_state.h"

namespace mdx {
class Session;
}

namespace mdx::app {

class MainWindow;
class WindowSkin;

class ResidentWindow final : public QObject, public ResidentHost, public ResidentStateListener {
    Q_OBJECT

  public:
    ResidentWindow(MainWindow& window, WindowSkin& skin, Session& session);
    // Answers the calls still waiting.
    ~ResidentWindow() override;

    // ResidentHost, on the service's thread.
    ServiceReply applyProfile(int profile) override;
    ServiceReply setDpiStage(int stage) override;
    // The files read again and the stored profile applied; memory follows the files whatever
    // the window's unsaved edits: a profile or macro edited in the window and not saved is
    // dropped, so the window never stores an older profile over another program's change.
    ServiceReply reload() override;
    ServiceReply showWindow() override;
    ServiceReply quit() override;
    // A switch of the application profiles, on the switcher's thread: the profile button and
    // apply, told as a change of the application in front; refused once the window is ending.
    ServiceReply applyForApplication(int profile);
    // Why a switch of the application profiles must wait now (a macro being recorded, profile
    // edits not applied), in the window's language; empty: it may switch. On the switcher's
    // thread.
    std::string applicationSwitchHeld();

    // ResidentStateListener, on any thread: the tray follows on the window's thread.
    void stateChanged(const ResidentState& before, const ResidentState& after,
                      ChangeSource source) override;

    // The window's thread, once the exit began: calls waiting or still to come are answered
    // at once, as the program is ending.
    void close();

  private:
    // A call waiting for the window's thread.
    struct Call;

    // Runs work on the window's thread and returns its reply.
    ServiceReply onWindowThread(std::function<ServiceReply()> work);
    // The profile button followed by apply.
    ServiceReply chooseProfile(int profile, ChangeSource source);
    ServiceReply setDpiStageHere(int stage);
    ServiceReply reloadHere();

    MainWindow& window_;
    WindowSkin& skin_;
    Session& session_;
    std::mutex lock_;
    bool closed_ = false;                    // guarded by lock_
    std::set<std::shared_ptr<Call>> calls_;  // guarded by lock_
};

}  // namespace mdx::app
