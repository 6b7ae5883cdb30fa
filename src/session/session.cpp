/*
 * Keeps the mouse, the profile and macros in memory, and config.ini in step. Background applies,
 * plug events, resumes and work from other threads are posted to applies_, which runs them in
 * turn. Each apply ends in applyProfileAs, and changeState edits the shown state and announces it.
 * The stored applies take the folder lock, read the files, let memory follow and then apply. Where
 * locks nest here, the order is presenceLock_, the folder lock, then syncLock_ or stateLock_.
 */
#include "session/session.h"

#include <algorithm>
#include <future>

#include "device/command_tables.h"
#include "device/hidraw_transport.h"
#include "device/simulated_mouse.h"
#include "ini/atomic_file.h"
#include "macro/macro_file.h"
#include "profile/dpi_values.h"
#include "profile/init_settings.h"
#include "profile/profile_check.h"
#include "profile/profile_io.h"

namespace mdx {

// link_ starts as a DeviceLink without a transport, so it can be dereferenced before a mouse is
// found. options_ and paths_ are declared first because profiles_ and settings_ are built from
// them. The callbacks given to runtime_ capture this, so the runtime must stop before the members
// they use go away.
Session::Session(MouseOptions options, DataPaths paths, RealMouseOpener openReal)
    : options_(std::move(options)),
      paths_(std::move(paths)),
      openReal_(std::move(openReal)),
      profiles_(paths_.configPath()),
      settings_(systemSettingsFor(options_, paths_.dataDir())),
      link_(std::make_unique<DeviceLink>(nullptr)),
      runtime_({profiles_.profile(), macros_, forward_, paths_.configPath(),
                [this] { return profiles_.currentConfig(); },
                [this](int dpiLevel) { dpiStageFollowed(dpiLevel); }}) {}

namespace {

// The stage of a profile as the service counts it (1-4) and its DPI.
void showProfile(ResidentState& state, int currentConfig, const MouseProfile& profile) {
    // The level indexes dpiSet, so it is clamped first: level 2 shows as stage 3, and a negative
    // level as stage 1.
    const int level = std::clamp<int>(profile.dpiLevel, 0, kDpiStageCount - 1);
    state.currentProfile = currentConfig;
    state.dpiStage = level + 1;
    state.dpi = dpiValueOfCode(dpiCodeOf(profile.dpiSet[static_cast<std::size_t>(level)]));
}

}  // namespace

ResidentState Session::residentState() const {
    std::lock_guard guard(stateLock_);
    return state_;
}

void Session::addStateListener(ResidentStateListener* listener) {
    std::lock_guard guard(stateLock_);
    stateListeners_.push_back(listener);
}

void Session::removeStateListener(ResidentStateListener* listener) {
    std::lock_guard guard(stateLock_);
    std::erase(stateListeners_, listener);
}

// The edited state is compared with a copy taken before, so an edit that changes nothing tells
// nobody: applying an unchanged profile again is silent. The listener pointers are not owned, so a
// listener must be removed before it is destroyed.
void Session::changeState(ChangeSource source, const std::function<void(ResidentState&)>& edit) {
    std::lock_guard guard(stateLock_);
    const ResidentState before = state_;
    edit(state_);
    if (state_ == before) {
        return;
    }
    for (ResidentStateListener* listener : stateListeners_) {
        listener->stateChanged(before, state_, source);
    }
}

void Session::dpiStageFollowed(int dpiLevel) {
    const int level = std::clamp(dpiLevel, 0, kDpiStageCount - 1);
    // The DPI the mouse was sent for that stage: the window's unsaved edits are not on it.
    const int dpi = dpiValueOfCode(applied_.stageDpiCode[static_cast<std::size_t>(level)].load());
    changeState(ChangeSource::MouseButton, [&](ResidentState& state) {
        state.dpiStage = level + 1;
        state.dpi = dpi;
    });
}

// The watchers stop first so that they queue nothing more; waitIdle then finishes the queued
// applies while the runtime they use is still there. After an exitSequence the same steps simply
// run again.
Session::~Session() {
    stopWatchers();
    applies_.waitIdle();
    runtime_.stop();
    simControl_.reset();
}

void Session::loadSettings() {
    profiles_.loadAtStart();
    const MouseProfile profile = profiles_.profile().get();
    {
        std::lock_guard guard(syncLock_);
        synced_ = profile;
    }
    const int currentConfig = profiles_.currentConfig();
    const UiLanguage language = profiles_.uiLanguage();
    changeState(ChangeSource::Start, [&](ResidentState& state) {
        showProfile(state, currentConfig, profile);
        state.language = language;
    });
}

void Session::loadMacros() {
    const UiLanguage language = profiles_.uiLanguage();
    // Later reads and saves of the user macros go by this path, so it has to change with the
    // language.
    macros_.macroFilePath = paths_.userMacroPath(language);
    loadMacroFile(macros_, macros_.macroFilePath, MacroTable::User, language, forward_);
    loadMacroFile(macros_, paths_.constMacroPath(), MacroTable::Constant, language, forward_);
}

Status Session::switchLanguage(UiLanguage uiLanguage, ChangeSource source) {
    Status written = writeUiLanguage(paths_.configPath(), uiLanguage);
    profiles_.setUiLanguage(uiLanguage);
    macros_.macroFilePath = paths_.userMacroPath(uiLanguage);
    loadMacroFile(macros_, macros_.macroFilePath, MacroTable::User, uiLanguage, forward_);
    changeState(source, [&](ResidentState& state) { state.language = uiLanguage; });
    return written;
}

Status Session::openMouse() {
    Result<OpenedMouse> found = mdx::openMouse(options_, openReal_);
    if (!found) {
        return found.status();
    }
    OpenedMouse& opened = *found;
    // Kept before the transport is checked, so the reason is at hand when no mouse was found.
    mouseProblem_ = opened.problem;
    reportLogError_ = opened.reportLogError;
    // Without a mouse this returns early with success: no worker is attached and no watcher is
    // started.
    if (!opened.transport) {
        return {};
    }
    opened.transport->setRemovalCallback(removalHandler());
    simulated_ = opened.simulated;
    link_ = std::make_unique<DeviceLink>(std::move(opened.transport));
    present_ = true;
    changeState(ChangeSource::Start, [](ResidentState& state) { state.connected = true; });
    runtime_.attach(*link_);
    if (stayAlive_) {
        startWatchers();
    }
    if (simulated_ != nullptr) {
        // Lets "mdx-gmouse sim press N" reach this process's simulated mouse.
        Result<std::filesystem::path> socket = simSocketPath();
        Status served = socket.status();
        if (socket) {
            Result<std::unique_ptr<SimControlServer>> server =
                SimControlServer::start(*simulated_, *socket);
            served = server.status();
            if (server) {
                simControl_ = std::move(server).value();
            }
        }
        if (!served) {
            forward_.showMessage("mdx-gmouse: the simulated mouse cannot be driven with 'sim': " +
                                 served.message());
        }
    }
    return {};
}

void Session::releaseHeldInput() {
    link_->releaseMouseButtons();
    link_->releaseKeys();
}

// The profile to send comes from the caller and need not be the one in memory. A refusal by
// checkSendable returns before synced_, config.ini, the mouse or the shown state is touched; a
// later failure is returned only after the shown state has been updated.
Status Session::applyProfileAs(int currentConfig, const MouseProfile& profile, ChangeSource source,
                               std::span<const ini::Write> storedFirst) {
    DesktopOutcome desktop;
    Status applied;
    {
        // Held from the check to the last write, so no other program's write falls in between;
        // not while a message is shown, which may wait for the user. A folder that cannot be
        // locked fails the writes below, which say why.
        const FolderLock lock(profiles_.configPath());
        // A profile without a primary click (or of a section that is not there) would leave the
        // user without a left button: refused before anything is written or sent.
        if (Status sendable = checkSendable(profiles_.configPath(), currentConfig, false, profile,
                                            profiles_.uiLanguage());
            !sendable) {
            return sendable;
        }
        {
            // Recorded before the writes, even if they fail. Only this snapshot counts as synced:
            // an edit made in memory after a background apply was requested still differs from it
            // and stays an unapplied edit.
            std::lock_guard guard(syncLock_);
            synced_ = profile;
        }
        ApplyTargets targets{*link_,   *settings_, runtime_.actionState(),
                             applied_, &forward_,  &desktop};
        targets.mousePlugged = present_.load();
        applied =
            applyProfile(profiles_.configPath(), currentConfig, profile, targets, storedFirst);
    }
    // Also after a refused report: config.ini and the current profile number changed.
    changeState(source, [&](ResidentState& state) { showProfile(state, currentConfig, profile); });
    desktopSet_ = desktop.complete();
    if (!desktop.complete()) {
        reportDesktopOnce(desktop.summary());
    }
    return applied;
}

void Session::reportDesktopOnce(const std::string& summary) {
    {
        std::lock_guard lock(desktopReportLock_);
        // insert tells whether the text is new, so the same summary is shown once per session
        // while a different one still gets through. The lock is released before the message is
        // shown.
        if (!reportedDesktop_.insert(summary).second) {
            return;
        }
    }
    forward_.showMessage("mdx-gmouse: " + summary);
}

Status Session::apply(ChangeSource source, std::span<const ini::Write> storedFirst) {
    return applyProfileAs(profiles_.currentConfig(), profiles_.profile().get(), source,
                          storedFirst);
}

Status Session::applyStored(ChangeSource source) {
    const FolderLock lock(profiles_.configPath());
    const ProfileStore::Stored stored = profiles_.readStored();
    // Has to come before applyProfileAs, which moves synced_ to the stored profile. The other way
    // round, unedited memory would be compared with the newly read values, look edited and be left
    // behind when edits are kept.
    followStored(stored);
    return applyProfileAs(stored.number, stored.profile, source);
}

Status Session::applyStoredAtStage(int level, ChangeSource source) {
    const FolderLock lock(profiles_.configPath());
    ProfileStore::Stored stored = profiles_.readStored();
    // Changed in the copy, so both the profile memory follows and the one applied carry the new
    // level, while the extra write takes it to config.ini. The span over the local write is valid
    // because the apply finishes before this method returns.
    stored.profile.dpiLevel = level;
    const ini::Write stage = dpiLevelWrite(stored.number, level);
    followStored(stored);
    return applyProfileAs(stored.number, stored.profile, source, std::span(&stage, 1));
}

Status Session::applyStoredProfile(int number, ChangeSource source) {
    const FolderLock lock(profiles_.configPath());
    // The number comes from the caller, not from config.ini; only that section's values are read.
    const ProfileStore::Stored stored{
        number, loadProfile(profiles_.configPath(), number, false, profiles_.uiLanguage())};
    // Checked before memory follows: a refused profile leaves everything as it was.
    if (Status sendable = checkSendable(profiles_.configPath(), number, false, stored.profile,
                                        profiles_.uiLanguage());
        !sendable) {
        return sendable;
    }
    followStored(stored);
    return applyProfileAs(stored.number, stored.profile, source);
}

Status Session::reloadFiles() {
    const FolderLock lock(profiles_.configPath());
    const UiLanguage language = readUiLanguage(profiles_.configPath());
    if (language != profiles_.uiLanguage()) {
        // As the window's language switch does it, without writing "VER_SEL" again.
        profiles_.setUiLanguage(language);
        macros_.macroFilePath = paths_.userMacroPath(language);
        loadMacroFile(macros_, macros_.macroFilePath, MacroTable::User, language, forward_);
        // Listeners can hear twice from one reload: of the language here, and of the profile from
        // the apply below.
        changeState(ChangeSource::Files, [&](ResidentState& state) { state.language = language; });
    }
    return applyStored(ChangeSource::Files);
}

bool Session::memoryEditedLocked() const {
    // The mouse's own stage and rate switches change memory too; they are no edits.
    MouseProfile memory = profiles_.profile().get();
    // Both fields are overwritten in a copy, so a difference only there compares equal: level 1 in
    // synced_ and level 3 in memory is no edit, while a changed DPI value is one.
    memory.dpiLevel = synced_.dpiLevel;
    memory.pollingRate = synced_.pollingRate;
    return memory != synced_;
}

bool Session::holdsUnappliedEdits() {
    std::lock_guard guard(syncLock_);
    return keepsEdits_ && memoryEditedLocked();
}

// Leaves synced_ alone: applyProfileAs sets it once the profile has passed its check. With edits
// kept, the comparison and the follow share one hold of syncLock_, so an apply cannot replace
// synced_ in between.
void Session::followStored(const ProfileStore::Stored& stored) {
    if (keepsEdits_) {
        std::lock_guard guard(syncLock_);
        if (!memoryEditedLocked()) {
            profiles_.follow(stored);
        }
        return;
    }
    profiles_.follow(stored);
    loadMacroFile(macros_, macros_.macroFilePath, MacroTable::User, profiles_.uiLanguage(),
                  forward_);
}

void Session::applyInBackground(std::function<void(Status)> done, ChangeSource source) {
    // The number and the profile are copied now, on the calling thread, so edits made while the
    // job waits do not get into it.
    applies_.post([this, currentConfig = profiles_.currentConfig(),
                   profile = profiles_.profile().get(), done = std::move(done), source] {
        Status status = applyProfileAs(currentConfig, profile, source);
        if (done) {
            done(std::move(status));
        }
    });
}

Status Session::restoreDefaults(ChangeSource source) {
    // The profiles, the macros and the apply as one step for other programs.
    const FolderLock lock(profiles_.configPath());
    if (Status restored = profiles_.restoreDefaultProfiles(); !restored) {
        return restored;
    }
    const UiLanguage language = profiles_.uiLanguage();
    macros_.macroFilePath = paths_.userMacroPath(language);
    // Read from the factory file but saved to macroFilePath, the user's own file. If that save
    // fails, the profiles are already restored and nothing is applied.
    loadMacroFile(macros_, paths_.factoryMacroPath(language), MacroTable::User, language, forward_);
    if (Status saved = saveMacroFile(macros_, macros_.macroFilePath); !saved) {
        return saved;
    }
    return apply(source);
}

void Session::restoreDefaultsInBackground(std::function<void(Status)> done, ChangeSource source) {
    // Unlike in applyInBackground, no profile is copied here: the job reads it when it runs.
    applies_.post([this, done = std::move(done), source] {
        Status status = restoreDefaults(source);
        if (done) {
            done(std::move(status));
        }
    });
}

void Session::runOnApplyThread(const std::function<void()>& work) {
    std::promise<void> ran;
    // Captured by reference, since this frame lives until the job has set the promise.
    applies_.post([&] {
        work();
        ran.set_value();
    });
    ran.get_future().wait();
}

Status Session::reportLogStatus() const {
    return reportLogError_ ? reportLogError_->get() : Status();
}

void Session::setReportLogListener(std::function<void(const Status&)> listener) {
    if (reportLogError_) {
        reportLogError_->setListener(std::move(listener));
    }
}

void Session::exitSequence() {
    if (exited_) {
        return;
    }
    exited_ = true;
    // Here the workers stop before the queue is drained, unlike in the destructor, and closing_
    // keeps a queued mouseArrived from starting them again. exitDevice comes last, so that no
    // report from a worker or a queued apply follows its own.
    stopWatchers();
    runtime_.stop();
    applies_.waitIdle();
    simControl_.reset();
    // The program is ending: a neutral speed the desktop refuses is not worth a message.
    static_cast<void>(exitDevice(*link_, *settings_));
}

void Session::setStayAlive(bool stay, std::string sleepBus) {
    stayAlive_ = stay;
    sleepBus_ = std::move(sleepBus);
}

std::function<void()> Session::removalHandler() {
    // Read when the handler is made, not when the mouse goes, so setStayAlive must come before
    // openMouse.
    if (!stayAlive_) {
        return [this] { forward_.requestExit(); };
    }
    // The callback may run on a worker, which cannot stop itself.
    return [this] { applies_.post([this] { mouseRemoved(); }); };
}

// The callbacks only post, so the mouse comes and goes on the apply thread, in turn with the
// applies.
void Session::startWatchers() {
    if (simulated_ != nullptr) {
        simulated_->setPlugCallback([this] { applies_.post([this] { mouseArrived(); }); });
    } else {
        arrivals_ = ArrivalWatcher::start([this] { applies_.post([this] { mouseArrived(); }); });
        if (!arrivals_) {
            forward_.showMessage(
                "mdx-gmouse: udev cannot be listened to: the mouse will not be "
                "found again when it is plugged in");
        }
    }
    Result<std::unique_ptr<SleepWatcher>> resumes =
        SleepWatcher::start(sleepBus_, [this] { applies_.post([this] { reapplyAfterResume(); }); });
    if (resumes) {
        resumes_ = std::move(resumes.value());
    } else {
        // Sent to fallback directly, so it goes to standard error even when a window is set.
        forward_.fallback.showMessage(
            "mdx-gmouse: the profile is not applied again after a resume "
            "from suspend: " +
            resumes.message());
    }
}

// The lock is let go before the watchers are reset. Jobs they queued earlier still run, but return
// on seeing closing_.
void Session::stopWatchers() {
    {
        std::lock_guard lock(presenceLock_);
        closing_ = true;
    }
    if (simulated_ != nullptr) {
        simulated_->setPlugCallback({});
    }
    arrivals_.reset();
    resumes_.reset();
}

void Session::mouseRemoved() {
    std::lock_guard lock(presenceLock_);
    if (closing_ || !present_) {
        return;
    }
    // The workers send through link_, so they stop before it is replaced. A simulated mouse keeps
    // its link, because mouseArrived uses it again at the next plug.
    runtime_.stop();
    present_ = false;
    changeState(ChangeSource::Plug, [](ResidentState& state) { state.connected = false; });
    if (simulated_ == nullptr) {
        // Nothing stays open on the removed device.
        link_ = std::make_unique<DeviceLink>(nullptr);
        runtime_.attach(*link_);
    }
    forward_.requestRepaint();
}

void Session::mouseArrived() {
    std::lock_guard lock(presenceLock_);
    // An arrival while the mouse is already present, or one still queued when the exit began, does
    // nothing.
    if (closing_ || present_) {
        return;
    }
    if (simulated_ == nullptr) {
        Result<OpenedMouse> found = mdx::openMouse(options_, openReal_);
        if (!found || !found->transport) {
            return;  // another device, or the report log cannot be opened
        }
        link_ = std::make_unique<DeviceLink>(std::move(found->transport));
    }
    link_->transport()->setRemovalCallback(removalHandler());
    // Set before applyStored, because applyProfileAs passes it on as mousePlugged; set later, the
    // apply would be told that no mouse is there.
    present_ = true;
    changeState(ChangeSource::Plug, [](ResidentState& state) { state.connected = true; });
    runtime_.start();
    runtime_.attach(*link_);
    reportApplyProblem(applyStored(ChangeSource::Plug));
    forward_.requestRepaint();
}

void Session::reapplyAfterResume() {
    std::lock_guard lock(presenceLock_);
    // After a resume without the mouse nothing is applied; mouseArrived does that at the next
    // plug.
    if (!closing_ && present_) {
        reportApplyProblem(applyStored(ChangeSource::Plug));
        forward_.requestRepaint();
    }
}

void Session::reportApplyProblem(const Status& status) {
    if (!status) {
        forward_.showMessage("mdx-gmouse: " + status.message());
    }
}

}  // namespace mdx
