#pragma once

// The file dialogs of the profile and macro transfers: one filter per kind of file ("All
// Files(*.ini)", "All Files(*.dat)"), the data folder as start folder, the kind's suffix added
// to a saved name typed without one, and the overwrite question of the save dialog. The dialog
// itself is a FileChooser, which tests replace.

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "base/status.h"
#include "macro/notifier.h"

class QWidget;

namespace mdx::app {

enum class TransferFile : std::uint8_t { Profile, Macros };
enum class FileDialogMode : std::uint8_t { Open, Save };

struct FileDialogRequest {
    FileDialogMode mode = FileDialogMode::Open;
    QString filter;
    // Added by the dialog to a name typed without a suffix; only the save dialogs have one.
    QString defaultSuffix;
    QString startFolder;

    bool operator==(const FileDialogRequest&) const = default;
};

// Shows a dialog; the chosen file, or an empty string when it was cancelled.
using FileChooser = std::function<QString(QWidget* parent, const FileDialogRequest&)>;

// Qt's file dialog: an open dialog takes an existing file, a save dialog asks before it
// replaces one.
QString showFileDialog(QWidget* parent, const FileDialogRequest& request);

class FileDialogs {
  public:
    explicit FileDialogs(std::filesystem::path dataDir, FileChooser chooser = showFileDialog);

    FileDialogRequest request(TransferFile file, FileDialogMode mode) const;

    // The chosen file, with the kind's suffix when a saved name has none; nothing on cancel.
    std::optional<std::filesystem::path> choose(QWidget* parent, TransferFile file,
                                                FileDialogMode mode) const;

  private:
    std::filesystem::path dataDir_;
    FileChooser chooser_;
};

// The window's transfers: transfer runs on the file the user chose. False on cancel and when the
// transfer failed, which is said through the notifier.
using FileTransfer = std::function<Status(const std::filesystem::path&)>;
bool transferChosenFile(QWidget* window, const FileDialogs& dialogs, TransferFile file,
                        FileDialogMode mode, Notifier& notifier, const FileTransfer& transfer);

}  // namespace mdx::app
