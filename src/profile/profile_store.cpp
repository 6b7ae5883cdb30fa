/*
 * Keeps one profile in memory and moves it between that copy and sections of INI files. Loads
 * replace the whole in-memory profile, and saves write a copy taken with profile_.get(). The
 * current number decides which section is read or written, so loadAtStart has to run before the
 * operations that rely on it.
 */
#include "profile/profile_store.h"

#include <utility>

#include "ini/atomic_file.h"
#include "profile/factory_defaults.h"
#include "profile/init_settings.h"
#include "profile/profile_check.h"
#include "profile/profile_io.h"

namespace mdx {

ProfileStore::ProfileStore(std::filesystem::path configPath) : configPath_(std::move(configPath)) {}

void ProfileStore::loadAtStart() {
    currentConfig_.store(readCurrentConfig(configPath_));
    uiLanguage_.store(readUiLanguage(configPath_));
    keepRunning_.store(readKeepRunning(configPath_));
    // Comes last because it uses the number and the language stored above.
    profile_.set(loadProfile(configPath_, currentConfig(), false, uiLanguage()));
}

void ProfileStore::selectProfile(int number) {
    currentConfig_.store(number);
    profile_.set(loadProfile(configPath_, number, false, uiLanguage()));
}

ProfileStore::Stored ProfileStore::readStored() const {
    const int number = readCurrentConfig(configPath_);
    return {number, loadProfile(configPath_, number, false, uiLanguage())};
}

void ProfileStore::follow(const Stored& stored) {
    currentConfig_.store(stored.number);
    profile_.set(stored.profile);
}

Status ProfileStore::saveCurrentProfile() const {
    return saveProfile(configPath_, currentConfig(), profile_.get());
}

Status ProfileStore::returnToAppliedProfile() {
    // Another program's write between the two steps would be loaded half.
    const FolderLock lock(configPath_);
    // Must precede the load, which would otherwise bring back the old dpiLevel from the file. The
    // load runs even when this write fails, and the status still reaches the caller.
    Status saved = saveDpiLevel(configPath_, kAppliedConfig, profile_.get().dpiLevel);
    profile_.set(loadProfile(configPath_, kAppliedConfig, false, uiLanguage()));
    return saved;
}

Status ProfileStore::restoreDefaultProfiles() {
    // Taken from memory before the reload below replaces the profile.
    const std::int32_t macroMode = profile_.get().macroMode;
    const FolderLock lock(configPath_);
    Status written = writeFactoryProfiles(configPath_, uiLanguage(), macroMode);
    profile_.set(loadProfile(configPath_, currentConfig(), false, uiLanguage()));
    return written;
}

Status ProfileStore::importProfile(const std::filesystem::path& file) {
    // The check comes before profile_.set, so a refused file never touches memory.
    if (Status importable = checkImportable(file, uiLanguage()); !importable) {
        return importable;
    }
    // The current number stays as it is, so a later saveCurrentProfile stores the imported profile
    // in the current section.
    profile_.set(loadProfile(file, kTransferConfig, false, uiLanguage()));
    return {};
}

Status ProfileStore::checkCurrentSendable() const {
    return checkSendable(configPath_, currentConfig(), false, profile_.get(), uiLanguage());
}

Status ProfileStore::exportProfile(const std::filesystem::path& file) const {
    return saveProfile(file, kTransferConfig, profile_.get());
}

}  // namespace mdx
