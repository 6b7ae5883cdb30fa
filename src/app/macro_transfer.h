#pragma once

// The macro buttons of the advanced page that move the user macros through a file of the
// user's: import and export, each through the macro file dialog.

#include "app/file_dialogs.h"

class QWidget;

namespace mdx {
class Session;
}

namespace mdx::app {

class MacroPanel;

// The chosen macro file replaces the user macros in memory and the panel's list is refilled;
// the language's macro file stays as it is until the panel's save. A missing file is said in
// the panel's language and leaves no macros. True when a file was chosen (the window repaints).
bool importMacrosFromWindow(MacroPanel& panel, Session& session, const FileDialogs& dialogs);

// The user macros in memory, unsaved edits included, into the chosen file, replaced atomically.
// A failure is said through the session's notifier. True when the file was written.
bool exportMacrosFromWindow(QWidget* window, Session& session, const FileDialogs& dialogs);

}  // namespace mdx::app
