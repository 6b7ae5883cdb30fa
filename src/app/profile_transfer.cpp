/*
 * Each function hands transferChosenFile a dialog mode, the session's notifier and a callback that
 * runs the profile store's import or export on the chosen path, and returns its result unchanged.
 */
#include "app/profile_transfer.h"

#include "session/session.h"

namespace mdx::app {

bool importProfileFromWindow(QWidget* window, Session& session, const FileDialogs& dialogs) {
    return transferChosenFile(
        window, dialogs, TransferFile::Profile, FileDialogMode::Open, session.notifier(),
        [&](const std::filesystem::path& file) { return session.profiles().importProfile(file); });
}

bool exportProfileFromWindow(QWidget* window, Session& session, const FileDialogs& dialogs) {
    return transferChosenFile(
        window, dialogs, TransferFile::Profile, FileDialogMode::Save, session.notifier(),
        [&](const std::filesystem::path& file) { return session.profiles().exportProfile(file); });
}

}  // namespace mdx::app
