#include "app/resident_window.h"

#include <optional>
#include <string>

#include "app/main_window.h"
#include "app/window_skin.h"
#include "ini/atomic_file.h"
#include "profile/profile_io.h"
#include "session/apply_profile.h"
#include "session/session.h"

namespace mdx::app {

namespace {

ServiceError ending() {
    return {mouse_bus::kErrorFailed, "the program is ending"};
}

ServiceReply replyOf(const Status& status) {
    if (status) {
        return std::nullopt;
    }
    return ServiceError{mouse_bus::kErrorFailed, status.message()};
}

}  // namespace

struct ResidentWindow::Call {
    std::mutex lock;
    std::condition_variable answered;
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
        answered.wait(guard, [this] { return reply.has_value(); });
        return *reply;
    }
};

ResidentWindow::ResidentWindow(MainWindow& window, WindowSkin& skin, Session& session)
    : window_(window), skin_(skin), session_(session) {
    connect(&window_, &MainWindow::exitStarted, this, &ResidentWindow::close);
    connect(&window_, &MainWindow::profileChosen, this, [this](int profile) {
        // Only a failure is worth a message: the tray's check and tip show the choice.
        chooseProfile(profile, [&session = session_, profile](const ServiceReply& reply) {
            if (reply) {
                session.notifier().showMessage("mdx-gmouse: " + reply->message);
            } else if (!session.hasMouse()) {
                session.notifier().showMessage(
                    "mdx-gmouse: " + storedWithoutMouseMessage(profile, session.desktopSet()));
            }
        });
    });
}

ResidentWindow::~ResidentWindow() {
    close();
    // A tray apply still queued answers into this object's session only.
    session_.waitForApplies();
}

void ResidentWindow::close() {
    std::set<std::shared_ptr<Call>> waiting;
    {
        std::lock_guard guard(lock_);
        closed_ = true;
        waiting = calls_;
    }
    for (const std::shared_ptr<Call>& call : waiting) {
        call->answer(ending());
    }
}

ServiceReply ResidentWindow::onWindowThread(std::function<void(Reply)> work) {
    auto call = std::make_shared<Call>();
    {
        std::lock_guard guard(lock_);
        if (closed_) {
            return ending();
        }
        calls_.insert(call);
    }
    // Queued, never blocking: the window's thread may itself be stopping the service, which
    // waits for this thread; close() then answers the call.
    QMetaObject::invokeMethod(
        this,
        [this, call, work = std::move(work)] {
            {
                std::lock_guard guard(lock_);
                if (closed_) {
                    return;
                }
            }
            work([call](ServiceReply reply) { call->answer(std::move(reply)); });
        },
        Qt::QueuedConnection);
    ServiceReply reply = call->wait();
    std::lock_guard guard(lock_);
    calls_.erase(call);
    return reply;
}

ServiceReply ResidentWindow::applyProfile(int profile) {
    return onWindowThread([this, profile](Reply reply) { chooseProfile(profile, reply); });
}

ServiceReply ResidentWindow::setDpiStage(int stage) {
    return onWindowThread([this, stage](Reply reply) { setDpiStageHere(stage, reply); });
}

ServiceReply ResidentWindow::reload() {
    return onWindowThread([this](Reply reply) { reloadHere(reply); });
}

ServiceReply ResidentWindow::showWindow() {
    return onWindowThread([this](Reply reply) {
        window_.showAndRestore();
        reply(std::nullopt);
    });
}

ServiceReply ResidentWindow::quit() {
    // The reply goes out before the exit sequence stops the service.
    QMetaObject::invokeMethod(&window_, &MainWindow::exitProgram, Qt::QueuedConnection);
    return std::nullopt;
}

void ResidentWindow::stateChanged(const ResidentState&, const ResidentState& after, ChangeSource) {
    QMetaObject::invokeMethod(
        this, [this, after] { window_.showState(after); }, Qt::QueuedConnection);
}

void ResidentWindow::chooseProfile(int profile, Reply reply) {
    // The profile button, then apply: unsaved edits of the profile shown are dropped.
    session_.profiles().selectProfile(profile);
    window_.update();
    session_.applyInBackground(
        [reply = std::move(reply)](const Status& status) { reply(replyOf(status)); });
}

void ResidentWindow::setDpiStageHere(int stage, Reply reply) {
    ProfileStore& profiles = session_.profiles();
    const int level = stage - 1;
    {
        // The stage of the stored profile, which is the one applied.
        const FolderLock lock(profiles.configPath());
        const ProfileStore::Stored stored = profiles.readStored();
        if (stored.profile.dpiEnabled[static_cast<std::size_t>(level)] == 0) {
            reply(ServiceError{mouse_bus::kErrorStageOff, "DPI stage " + std::to_string(stage) +
                                                              " is off in profile " +
                                                              std::to_string(stored.number)});
            return;
        }
        if (Status saved = saveDpiLevel(profiles.configPath(), stored.number, level); !saved) {
            reply(replyOf(saved));
            return;
        }
    }
    // The page shows the stage at once, unsaved edits or not.
    profiles.profile().update([level](MouseProfile& profile) { profile.dpiLevel = level; });
    window_.update();
    session_.applyStoredInBackground(
        [reply = std::move(reply)](const Status& status) { reply(replyOf(status)); });
}

void ResidentWindow::reloadHere(Reply reply) {
    session_.reloadFiles();
    if (MacroPanel* panel = skin_.macroPanel()) {
        panel->refill();
    }
    window_.update();
    reply(std::nullopt);
}

}  // namespace mdx::app
