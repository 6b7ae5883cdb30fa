/*
 * Moves the user macros between memory and a file picked in a dialog. Both functions give
 * transferChosenFile a callback that works on the chosen path and answers with a Status; the
 * import then brings the panel up to date.
 */
#include "app/macro_transfer.h"

#include "app/macro_panel.h"
#include "macro/macro_file.h"
#include "session/session.h"

namespace mdx::app {

bool importMacrosFromWindow(MacroPanel& panel, Session& session, const FileDialogs& dialogs) {
    const bool imported = transferChosenFile(
        panel.window(), dialogs, TransferFile::Macros, FileDialogMode::Open, session.notifier(),
        [&](const std::filesystem::path& file) {
            // A file that is no macro file leaves the user's macros as they
            // are.
            if (Status importable = checkMacroImport(file, panel.uiLanguage()); !importable) {
                return importable;
            }
            // Has to follow the check, since nothing it returns is looked at here: a file refused
            // above leaves before the session's macros are handed over.
            loadMacroFile(session.macros(), file, MacroTable::User, panel.uiLanguage(),
                          session.notifier());
            return Status();
        });
    if (imported) {
        // Without this the list would keep the old names, and currentMacro could point past the
        // end of a shorter set.
        panel.refill();
        session.notifier().requestRepaint();
    }
    return imported;
}

bool exportMacrosFromWindow(QWidget* window, Session& session, const FileDialogs& dialogs) {
    return transferChosenFile(window, dialogs, TransferFile::Macros, FileDialogMode::Save,
                              session.notifier(), [&](const std::filesystem::path& file) {
                                  // The table does not hold the macros of a file that could not be
                                  // read.
                                  if (const std::string& problem = session.macros().loadProblem;
                                      !problem.empty()) {
                                      return Status::error(problem);
                                  }
                                  return saveMacroFile(session.macros(), file);
                              });
}

}  // namespace mdx::app
