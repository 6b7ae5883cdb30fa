#include "app/profile_transfer.h"

#include <optional>

#include "session/session.h"

namespace mdx::app {

bool importProfileFromWindow(QWidget* window, Session& session, const FileDialogs& dialogs) {
    const std::optional<std::filesystem::path> file =
        dialogs.choose(window, TransferFile::Profile, FileDialogMode::Open);
    if (!file) {
        return false;
    }
    if (const Status imported = session.profiles().importProfile(*file); !imported) {
        session.notifier().showMessage(imported.message());
        return false;
    }
    return true;
}

bool exportProfileFromWindow(QWidget* window, Session& session, const FileDialogs& dialogs) {
    const std::optional<std::filesystem::path> file =
        dialogs.choose(window, TransferFile::Profile, FileDialogMode::Save);
    if (!file) {
        return false;
    }
    if (const Status exported = session.profiles().exportProfile(*file); !exported) {
        session.notifier().showMessage(exported.message());
        return false;
    }
    return true;
}

}  // namespace mdx::app
