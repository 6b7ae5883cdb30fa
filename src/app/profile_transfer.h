#pragma once

// The profile buttons of the main page that move a profile through a file of the user's: import
// and export, each through the profile file dialog.

#include "app/file_dialogs.h"

class QWidget;

namespace mdx {
class Session;
}

namespace mdx::app {

// The chosen file's section "Config7" becomes the in-memory profile. config.ini, the current
// profile number and the mouse stay as they are: save or apply stores it, choosing a profile or
// hiding the window drops it. A refused file is said through the session's notifier and changes
// nothing. True when the profile was replaced (the caller repaints).
bool importProfileFromWindow(QWidget* window, Session& session, const FileDialogs& dialogs);

// The in-memory profile, unsaved changes included, into section "Config7" of the chosen file,
// which keeps its other sections. A failure is said through the session's notifier. True when
// the file was written.
bool exportProfileFromWindow(QWidget* window, Session& session, const FileDialogs& dialogs);

}  // namespace mdx::app
