/*
 * Carries calls from other threads over to the window's thread and hands their replies back. A
 * caller registers a Call, queues its work on this object and sleeps until the Call is answered,
 * either by the work or by close(). The flag closed_ and the set calls_ share one lock, so a call
 * is either refused on entry or seen by close(). The tray's choice of a profile starts on the
 * window's thread and skips this path, but ends in the same chooseProfile().
 */
#include "app/resident_window.h"

#include <optional>
#include <string>

#include "app/main_window.h"
#include "app/window_skin.h"
#include "ini/atomic_file.h"
#include "macro/macro_file.h"
#include "session/apply_profile.h"
#include "session/resident_calls.h"
#include "session/session.h"

namespace mdx::app {

namespace {

ServiceError ending() {
    return {mouse_bus::kErrorFailed, "the program is ending"};
}

}  // namespace

// Shared by the waiting thread, the queued work and close(), so it is held by shared_ptr: the work
// may still sit in the event queue after close() has answered and the caller has gone.
struct ResidentWindow::Call {
    std::mutex lock;
    std::condition_variable answered;
    // Two levels: without a value nobody has answered yet, while a value holding an empty
    // ServiceReply means success.
    std::optional<ServiceReply> reply;  // guarded by lock

    // The first answer counts: the end of the program may answer before the work does.
    void answer(ServiceReply given) {
        {
            std::lock_guard guard(lock);
            if (reply) {
                return;
            }
            reply = std::move(given);
        }
        answered.notify_all();
    }
    ServiceReply wait() {
        std::unique_lock guard(lock);
        // The predicate also covers an answer given before the wait starts, and spurious wake-ups.
        answered.wait(guard, [this] { return reply.has_value(); });
        return *reply;
    }
};

ResidentWindow::ResidentWindow(MainWindow& window, WindowSkin& skin, Session& session)
    : window_(window), skin_(skin), session_(session) {
    connect(&window_, &MainWindow::exitStarted, this, &ResidentWindow::close);
    // Calls chooseProfile() directly: through onWindowThread() the window's thread would wait for
    // work that only it can run.
    connect(&window_, &MainWindow::profileChosen, this, [this](int profile) {
        // Only a failure is worth a message: the tray's check and tip show the choice.
        if (const ServiceReply failed = chooseProfile(profile, ChangeSource::Tray)) {
            window_.showMessage("mdx-gmouse: " + failed->message);
        } else if (!session_.hasMouse()) {
            window_.showMessage("mdx-gmouse: " +
                                storedWithoutMouseMessage(profile, session_.desktopSet()));
        }
    });
}

ResidentWindow::~ResidentWindow() {
    close();
}

// May run more than once, from exitStarted and again from the destructor; a call answered before
// keeps its first reply.
void ResidentWindow::close() {
    std::set<std::shared_ptr<Call>> waiting;
    {
        std::lock_guard guard(lock_);
        closed_ = true;
        // Copied so that the calls are answered without holding lock_, which each woken caller
        // needs to erase its entry from calls_.
        waiting = calls_;
    }
    for (const std::shared_ptr<Call>& call : waiting) {
        call->answer(ending());
    }
}

// Must not be called on the window's thread, which would then sleep in wait() while the work stays
// queued behind it.
ServiceReply ResidentWindow::onWindowThread(std::function<ServiceReply()> work) {
    auto call = std::make_shared<Call>();
    {
        std::lock_guard guard(lock_);
        if (closed_) {
            return ending();
        }
        // Registered under the same lock that checked closed_: were the lock released in between,
        // close() could miss this call and leave its caller waiting.
        calls_.insert(call);
    }
    // Queued, never a blocking connection: the window's thread may itself be stopping the
    // service, which waits for this thread; close() then answers the call.
    QMetaObject::invokeMethod(
        this,
        [this, call, work = std::move(work)] {
            {
                std::lock_guard guard(lock_);
                // close() has already answered this call, so the work is skipped rather than run
                // during the exit.
                if (closed_) {
                    return;
                }
            }
            call->answer(work());
        },
        Qt::QueuedConnection);
    ServiceReply reply = call->wait();
    std::lock_guard guard(lock_);
    calls_.erase(call);
    return reply;
}

ServiceReply ResidentWindow::applyProfile(int profile) {
    return onWindowThread(
        [this, profile] { return chooseProfile(profile, ChangeSource::Service); });
}

ServiceReply ResidentWindow::applyForApplication(int profile) {
    return onWindowThread(
        [this, profile] { return chooseProfile(profile, ChangeSource::Application); });
}

// While the program is ending, onWindowThread() returns its own error, so the text is not empty
// then either and the switch stays held.
std::string ResidentWindow::applicationSwitchHeld() {
    const ServiceReply held = onWindowThread([this]() -> ServiceReply {
        const bool english = window_.uiLanguage().isEnglish();
        if (skin_.recording().recording()) {
            return ServiceError{mouse_bus::kErrorFailed,
                                english ? "The profile of the application in front is applied "
                                          "once the macro is recorded."
                                        : "宏录制结束后再切换到前台应用程序的配置。"};
        }
        if (session_.holdsUnappliedEdits()) {
            return ServiceError{mouse_bus::kErrorFailed,
                                english ? "The profile of the application in front is not "
                                          "applied while the window has changes that are not "
                                          "applied."
                                        : "窗口中有尚未应用的更改，不切换到前台应用程序的配置。"};
        }
        return std::nullopt;
    });
    return held ? held->message : std::string();
}

ServiceReply ResidentWindow::setDpiStage(int stage) {
    return onWindowThread([this, stage] { return setDpiStageHere(stage); });
}

ServiceReply ResidentWindow::reload() {
    return onWindowThread([this] { return reloadHere(); });
}

ServiceReply ResidentWindow::showWindow() {
    return onWindowThread([this] {
        window_.showAndRestore();
        return ServiceReply();
    });
}

ServiceReply ResidentWindow::quit() {
    // The reply goes out before the exit sequence stops the service.
    QMetaObject::invokeMethod(&window_, &MainWindow::exitProgram, Qt::QueuedConnection);
    // Success means that the exit is queued, not that it is done; waiting for it here would hold
    // up the service that the exit stops.
    return std::nullopt;
}

// The state is captured by value, because the reference may be gone when the queued call runs.
void ResidentWindow::stateChanged(const ResidentState&, const ResidentState& after, ChangeSource) {
    QMetaObject::invokeMethod(
        this, [this, after] { window_.showState(after); }, Qt::QueuedConnection);
}

ServiceReply ResidentWindow::chooseProfile(int profile, ChangeSource source) {
    // As the profile button: unsaved edits of the profile shown are dropped.
    session_.profiles().selectProfile(profile);
    // Applies the profile just selected, so the selection has to come first. An empty reply is
    // success; the repaint below follows either way.
    const ServiceReply reply = applyProfileCall(session_, profile, source);
    window_.update();
    return reply;
}

ServiceReply ResidentWindow::setDpiStageHere(int stage) {
    const ServiceReply reply = setDpiStageCall(session_, stage, ChangeSource::Service);
    if (!reply) {
        // The page shows the stage at once; other unsaved edits stay.
        session_.profiles().profile().update(
            [stage](MouseProfile& profile) { profile.dpiLevel = stage - 1; });
        window_.update();
    }
    return reply;
}

ServiceReply ResidentWindow::reloadHere() {
    // The steps below run whatever this call replied; a failure is passed on to the caller only at
    // the end.
    const ServiceReply reply = reloadCall(session_);
    // The session keeps the window's unsaved edits over a re-apply; after another program's
    // change they go, so that the next save cannot store them over it.
    ProfileStore& profiles = session_.profiles();
    {
        // The folder lock covers just the reading and the taking over of the stored profile; it is
        // released before the language and macro steps.
        const FolderLock lock(profiles.configPath());
        profiles.follow(profiles.readStored());
    }
    // The profile store has just followed the files, so its language may now differ from the one
    // the window shows.
    if (profiles.uiLanguage() != window_.uiLanguage()) {
        skin_.switchLanguage(profiles.uiLanguage());
    } else {
        MacroStore& macros = session_.macros();
        loadMacroFile(macros, macros.macroFilePath, MacroTable::User, profiles.uiLanguage(),
                      session_.notifier());
        if (MacroPanel* panel = skin_.macroPanel()) {
            // The panel exists only at times, hence the null check; when there is one, its list
            // must be filled again from the reloaded table.
            panel->refill();
        }
    }
    window_.update();
    return reply;
}

}  // namespace mdx::app
