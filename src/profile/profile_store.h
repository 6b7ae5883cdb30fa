#pragma once

// The profile state of the process: where config.ini is, the current profile number, the
// interface language and the one in-memory profile, with the profile operations the window,
// the command line and the action executor call. Safe to use from several threads: the numbers
// are atomics and the profile is a SharedProfile; the file's writes are serialised by the INI
// module.

#include <atomic>
#include <filesystem>

#include "base/status.h"
#include "profile/mouse_profile.h"
#include "profile/ui_language.h"

namespace mdx {

class ProfileStore {
  public:
    explicit ProfileStore(std::filesystem::path configPath);

    const std::filesystem::path& configPath() const { return configPath_; }

    int currentConfig() const { return currentConfig_.load(); }
    UiLanguage uiLanguage() const { return uiLanguage_.load(); }
    // The language switch stores "VER_SEL" itself and then sets the flag here.
    void setUiLanguage(UiLanguage uiLanguage) { uiLanguage_.store(uiLanguage); }

    SharedProfile& profile() { return profile_; }
    const SharedProfile& profile() const { return profile_; }

    // Read once at start.
    bool keepRunning() const { return keepRunning_.load(); }

    // Start-up: reads "CurConfig", "VER_SEL" and "KeepRunning", then loads the current profile.
    void loadAtStart();

    // A profile button: makes number current and loads its section, dropping unsaved changes.
    // Nothing is written: "CurConfig" changes only when the profile is applied.
    void selectProfile(int number);

    // The current profile number and that profile as config.ini holds them now; memory stays.
    // The caller holds the folder's lock when it goes on to write.
    struct Stored {
        int number = 0;
        MouseProfile profile;
    };
    Stored readStored() const;
    // Memory follows what readStored gave.
    void follow(const Stored& stored);

    // The save button: the in-memory profile into the current profile's section.
    Status saveCurrentProfile() const;

    // Hiding the window: stores the in-memory dpiLevel (the mouse may have changed its stage)
    // into the applied profile "Config6", then loads that profile, so memory matches the mouse.
    Status returnToAppliedProfile();

    // The profile steps of restoring defaults: factory profile 1 (keeping macroMode) and the
    // factory sections of profiles 2-5 are written into "Config1" ... "Config5", then the
    // current profile is loaded again. The caller continues with the macros and the apply.
    // The current profile is reloaded even when the write fails, so memory shows the file.
    Status restoreDefaultProfiles();

    // Import: the in-memory profile becomes section "Config7" of file. A file whose section
    // lacks a key, holds a value that is not a number or leaves no primary click is refused
    // (checkImportable) and the in-memory profile stays. Nothing is saved.
    Status importProfile(const std::filesystem::path& file);

    // Whether the in-memory profile may be sent as the current profile (checkSendable): to be
    // asked before anything is written or sent, so that a refusal leaves config.ini as it was.
    Status checkCurrentSendable() const;

    // Export: the in-memory profile, with unsaved changes, into section "Config7" of file.
    Status exportProfile(const std::filesystem::path& file) const;

  private:
    const std::filesystem::path configPath_;
    std::atomic<int> currentConfig_{0};
    std::atomic<UiLanguage> uiLanguage_;
    std::atomic<bool> keepRunning_{false};
    SharedProfile profile_;
};

}  // namespace mdx
