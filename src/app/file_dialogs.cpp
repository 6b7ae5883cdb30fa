/*
 * Asks for a profile or macro file and runs a transfer on it. transferChosenFile is the whole
 * path: FileDialogs::choose builds a request from the kind of file and the mode, hands it to the
 * chooser and turns the returned name into a path, on which the transfer then runs. An empty name
 * means a cancel and ends the path early.
 */
#include "app/file_dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QStringList>
#include <utility>

namespace mdx::app {
namespace {

struct TransferKind {
    const char* filter;
    const char* suffix;
};

constexpr TransferKind kProfileFiles{"All Files(*.ini)", "ini"};
constexpr TransferKind kMacroFiles{"All Files(*.dat)", "dat"};

const TransferKind& kindOf(TransferFile file) {
    return file == TransferFile::Profile ? kProfileFiles : kMacroFiles;
}

}  // namespace

QString showFileDialog(QWidget* parent, const FileDialogRequest& request) {
    QFileDialog dialog(parent, QString(), request.startFolder, request.filter);
    const bool save = request.mode == FileDialogMode::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

FileDialogs::FileDialogs(std::filesystem::path dataDir, FileChooser chooser)
    : dataDir_(std::move(dataDir)), chooser_(std::move(chooser)) {}

FileDialogRequest FileDialogs::request(TransferFile file, FileDialogMode mode) const {
    const TransferKind& kind = kindOf(file);
    return {mode, QString::fromLatin1(kind.filter),
            mode == FileDialogMode::Save ? QString::fromLatin1(kind.suffix) : QString(),
            QString::fromStdString(dataDir_.string())};
}

std::optional<std::filesystem::path> FileDialogs::choose(QWidget* parent, TransferFile file,
                                                         FileDialogMode mode) const {
    // A FileDialogs made with an empty chooser acts as if the user had cancelled; calling an empty
    // std::function would throw.
    const QString chosen = chooser_ ? chooser_(parent, request(file, mode)) : QString();
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    // encodeName gives the name in the bytes the file system functions expect.
    std::filesystem::path path = QFile::encodeName(chosen).toStdString();
    // A dialog of the desktop may hand back the name as typed.
    if (mode == FileDialogMode::Save && !path.has_extension()) {
        // A profile saved as "desk" becomes "desk.ini", while "desk.old" keeps the extension it
        // has.
        path += std::string(".") + kindOf(file).suffix;
    }
    return path;
}

bool transferChosenFile(QWidget* window, const FileDialogs& dialogs, TransferFile file,
                        FileDialogMode mode, Notifier& notifier, const FileTransfer& transfer) {
    const std::optional<std::filesystem::path> chosen = dialogs.choose(window, file, mode);
    if (!chosen) {
        return false;
    }
    // A failed transfer is reported and a cancel stays silent, though the caller gets false for
    // both.
    if (const Status done = transfer(*chosen); !done) {
        notifier.showMessage(done.message());
        return false;
    }
    return true;
}

}  // namespace mdx::app
