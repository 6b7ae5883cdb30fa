#pragma once

// The resident session with the mouse, shared by the window and `mdx-gmouse run`, and used by
// the one-shot commands that send a profile: the profile store of the data folder, the macro
// store, the desktop settings, the mouse (real or simulated, optionally behind the report log)
// with the `sim` control of the simulated one, the button runtime and the state the last apply
// left. The window and the commands only decide when each step happens.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/status.h"
#include "desktop/system_settings.h"
#include "device/arrival_watcher.h"
#include "device/device_link.h"
#include "device/sim_control.h"
#include "macro/macro_store.h"
#include "macro/notifier.h"
#include "profile/data_dir.h"
#include "profile/profile_store.h"
#include "profile/ui_language.h"
#include "runtime/button_runtime.h"
#include "session/apply_profile.h"
#include "session/mouse_connection.h"
#include "session/resident_state.h"
#include "session/serial_worker.h"
#include "system/sleep_watcher.h"

namespace mdx {

class SimulatedMouse;

class Session {
  public:
    // The real mouse is opened with openReal; tests pass one that finds none.
    Session(MouseOptions options, DataPaths paths, RealMouseOpener openReal = hidrawMouseOpener());
    // Waits for queued applies, stops the workers and the `sim` control.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Where messages, repaints and exit requests go (the window, or the command's notifier).
    // Until one is set, and after it is reset to null, messages go to standard error.
    void setNotifier(Notifier* notifier) { forward_.target = notifier; }
    Notifier& notifier() { return forward_; }

    const DataPaths& paths() const { return paths_; }
    ProfileStore& profiles() { return profiles_; }
    const ProfileStore& profiles() const { return profiles_; }
    MacroStore& macros() { return macros_; }
    const MacroStore& macros() const { return macros_; }
    const AppliedState& applied() const { return applied_; }
    ActionState& actionState() { return runtime_.actionState(); }
    // The simulated mouse when --simulate chose it and it is open; null otherwise.
    SimulatedMouse* simulatedMouse() const { return simulated_; }

    // Start: "CurConfig", "VER_SEL" and the current profile.
    void loadSettings();
    // Start: the user macros of the interface language, then the constant macros.
    void loadMacros();
    // The language switch: "VER_SEL" (its other bits kept), the language flag, and the user
    // macros of the new language from that language's file; the ones in memory are not saved
    // first, as each language keeps its own set. The profile and the mouse are not touched.
    // Fails only when "VER_SEL" could not be written: the switch is made all the same, and the
    // next start uses the old language.
    Status switchLanguage(UiLanguage uiLanguage, ChangeSource source = ChangeSource::Window);
    // The state a resident instance shows: the profile and DPI stage the last apply or the
    // mouse's own switch left, the mouse's presence and the interface language.
    ResidentState residentState() const;
    // Each change of that state is told to every listener, on the thread that made it and in
    // the order the changes were made; a listener stays until removed, and is never called
    // once removeStateListener returned. Listeners are told under the state's lock: one that
    // calls residentState() or changes the state from within stateChanged deadlocks.
    void addStateListener(ResidentStateListener* listener);
    void removeStateListener(ResidentStateListener* listener);
    // Clears the action flags and starts the workers; they wait for the mouse.
    void startWorkers() { runtime_.start(); }

    // Finds and opens the mouse, attaches the workers and, for the simulated mouse, serves
    // `mdx-gmouse sim`. Fails only when the report log cannot be opened; without a mouse it
    // succeeds with hasMouse() false and mouseProblem() saying why, when anything is known.
    Status openMouse();
    bool hasMouse() const { return present_.load(); }
    // The start of a resident session, after openMouse and before the first apply: lets go of
    // every mouse button and key, with the reports that end a macro pass. A run that was killed
    // during a macro left the mouse holding them.
    void releaseHeldInput();
    // Whether the last apply set both desktop settings (pointer speed and wheel lines).
    bool desktopSet() const { return desktopSet_.load(); }

    // Staying alive, chosen before openMouse. Off, the removal of the mouse asks for the exit.
    // On, a removal stops the workers and lets go of the mouse; when it is plugged in again (or
    // `sim plug` for the simulated one) it is opened, the current profile is applied and the
    // workers start again, and after a resume from suspend the profile is applied again. Each
    // change asks for a repaint. sleepBus is the bus that tells of the resume; empty: the system
    // bus.
    void setStayAlive(bool stay, std::string sleepBus = {});
    const MouseProblem& mouseProblem() const { return mouseProblem_; }
    // With --report-log: ok while every report was logged, else the log's first write error
    // (logging stops there; the mouse goes on).
    Status reportLogStatus() const;
    // Called once, on the thread whose write failed, with that first error.
    void setReportLogListener(std::function<void(const Status&)> listener);

    // The apply sequence for the current profile number and the in-memory profile, on the
    // calling thread. Refused, with nothing written or sent, for a profile without a primary
    // click or of a section that is not there; fails when the plugged-in mouse refused a report
    // or config.ini could not be written, saying which.
    // source tells the state listeners who asked for it; storedFirst goes into the apply's write
    // of config.ini ahead of its own values.
    Status apply(ChangeSource source = ChangeSource::Window,
                 std::span<const ini::Write> storedFirst = {});
    // The same on the session's apply thread, with the profile as it is now; done, when given,
    // runs on that thread afterwards. Applies run one after another in the order requested.
    void applyInBackground(std::function<void(Status)> done = {},
                           ChangeSource source = ChangeSource::Window);

    // The apply of a resident program that other programs edit the files of: under the data
    // folder's lock, config.ini's current profile number and profile are read again and applied
    // (so nothing older is written back). Memory follows the files: the profile, its number and,
    // unless edits are kept, the user macros. Each re-apply after a plug or a resume is this.
    // source: Start at the start, Plug after a plug or a resume, Files after Reload.
    Status applyStored(ChangeSource source = ChangeSource::Start);
    // The same with the stored profile's DPI stage set to level (0-3, a stage the caller found
    // on while it holds the lock): its DPI_LEVEL is stored in the apply's write of config.ini.
    Status applyStoredAtStage(int level, ChangeSource source);
    // The profile button followed by the apply, in the same way: profile number's section is
    // read under the lock, memory follows it and it is applied as the current profile.
    Status applyStoredProfile(int number, ChangeSource source);
    // After another program edited the files: the interface language, the profile and the user
    // macros are read again under the lock and the stored profile is applied.
    Status reloadFiles();
    // The window edits the in-memory profile and macros and stores them with its own Save and
    // Apply: a re-apply then leaves unsaved profile edits in memory (it still sends the stored
    // profile) and leaves the macros to the window's thread. Off: memory always follows.
    void setKeepsEdits(bool keep) { keepsEdits_ = keep; }
    // Whether the window holds profile edits it has not applied; the mouse's own stage and rate
    // switches are none. Any thread.
    bool holdsUnappliedEdits();

    // Restoring defaults: the factory profiles 1-5, the factory user macros of the language
    // (written to its macro file), then the apply. The message of a failure names the file.
    Status restoreDefaults(ChangeSource source = ChangeSource::Window);
    void restoreDefaultsInBackground(std::function<void(Status)> done = {},
                                     ChangeSource source = ChangeSource::Window);
    // Runs work on the apply thread after everything requested before, and returns once it ran:
    // work from another thread that must not overlap an apply, a plug or a resume. Never from
    // the apply thread itself.
    void runOnApplyThread(const std::function<void()>& work);
    // Returns once every apply and restore requested before has finished.
    void waitForApplies() { applies_.waitIdle(); }

    // The exit sequence: the workers stop (no macro report may follow), queued applies finish,
    // `sim` is no longer served, then the exit report and the desktop's pointer speed back to
    // the neutral value. Runs once; later calls do nothing.
    void exitSequence();

  private:
    // The window is made after the session: until it is there, messages go to standard error.
    struct ForwardingNotifier final : Notifier {
        std::atomic<Notifier*> target = nullptr;
        StderrNotifier fallback;
        Notifier& to() {
            Notifier* window = target.load();
            return window ? *window : fallback;
        }
        void showMessage(std::string_view text) override { to().showMessage(text); }
        void requestRepaint() override { to().requestRepaint(); }
        void requestExit() override { to().requestExit(); }
    };

    Status applyProfileAs(int currentConfig, const MouseProfile& profile, ChangeSource source,
                          std::span<const ini::Write> storedFirst = {});
    // Edits the resident state and tells the listeners when it changed.
    void changeState(ChangeSource source, const std::function<void(ResidentState&)>& edit);
    // On a worker: the mouse switched its DPI stage and the runtime stored it.
    void dpiStageFollowed(int dpiLevel);
    void followStored(const ProfileStore::Stored& stored);
    // Whether memory differs from synced_; syncLock_ is held.
    bool memoryEditedLocked() const;
    // A desktop setting that did not apply is said once per reason, not at every apply.
    void reportDesktopOnce(const std::string& summary);
    // The removal callback for the mouse's transport.
    std::function<void()> removalHandler();
    void startWatchers();
    void stopWatchers();
    // On the apply thread.
    void mouseRemoved();
    void mouseArrived();
    void reapplyAfterResume();
    void reportApplyProblem(const Status& status);

    MouseOptions options_;
    DataPaths paths_;
    RealMouseOpener openReal_;
    ProfileStore profiles_;
    MacroStore macros_;
    std::unique_ptr<SystemSettings> settings_;
    ForwardingNotifier forward_;
    std::unique_ptr<DeviceLink> link_;
    SimulatedMouse* simulated_ = nullptr;
    std::atomic<bool> present_ = false;
    std::atomic<bool> desktopSet_ = false;
    bool stayAlive_ = false;
    std::string sleepBus_;
    // Set once the exit or the destructor began: nothing is reopened or restarted after it.
    // The lock is held while the mouse comes or goes, so setting closing_ waits for that.
    std::mutex presenceLock_;
    bool closing_ = false;
    MouseProblem mouseProblem_;
    std::shared_ptr<ReportLogError> reportLogError_;
    std::mutex desktopReportLock_;
    std::set<std::string> reportedDesktop_;  // guarded by desktopReportLock_
    AppliedState applied_;
    // Held while the listeners are told, so they hear the changes in order.
    mutable std::mutex stateLock_;
    ResidentState state_;                                 // guarded by stateLock_
    std::vector<ResidentStateListener*> stateListeners_;  // guarded by stateLock_
    bool keepsEdits_ = false;
    // The profile as memory last had it from the files or gave to them: memory that differs
    // from it holds the window's unsaved edits.
    std::mutex syncLock_;
    MouseProfile synced_;  // guarded by syncLock_
    bool exited_ = false;
    // Destroyed before the link it sends through and the state it tells of the mouse's own
    // DPI switch.
    ButtonRuntime runtime_;
    // Destroyed before the simulated mouse it drives.
    std::unique_ptr<SimControlServer> simControl_;
    // Destroyed first: queued applies use everything above.
    SerialWorker applies_;
    // Stopped before anything else: they post to applies_.
    std::unique_ptr<ArrivalWatcher> arrivals_;
    std::unique_ptr<SleepWatcher> resumes_;
};

}  // namespace mdx
