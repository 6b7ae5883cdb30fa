#pragma once

// Macro files: INI section "Macros" with "macroNum" and one 3192-character record per macro
// under the keys "0", "1", ... They are read and written through the INI module, so files
// written on Windows (UTF-16LE with BOM) load as well as our own (plain ASCII: the records are
// digits, names included).

#include <filesystem>

#include "base/status.h"
#include "macro/macro_store.h"
#include "macro/notifier.h"
#include "profile/ui_language.h"

namespace mdx {

// Fails when an existing file cannot be read as a macro file (a folder, a FIFO, no permission),
// saying why in the interface language and naming it; ok when it can be read or does not exist.
Status checkMacroFileReadable(const std::filesystem::path& path, UiLanguage uiLanguage);

// Fills the table from the file and sets its count (and, for the user table, currentMacro).
// A missing file shows a message naming it, in the interface language, and gives count 0.
// A file that exists but cannot be read shows checkMacroFileReadable's message and loads as
// count 0; for the user table the message stays in store.loadProblem, which keeps the editor
// from saving the empty table over the file. A file declaring more macros than the table holds
// loads the first 12 (user) or 13 (constant); a negative count reads as 0. Slots past the count
// keep what they held; user slot 12 is never written.
void loadMacroFile(MacroStore& store, const std::filesystem::path& path, MacroTable table,
                   UiLanguage uiLanguage, Notifier& notifier);

// Whether the file declares a macro table: a "macroNum" of section "Macros" that is a number.
// Anything else (an empty file, a profile file) is not a macro file.
bool hasMacroTable(const std::filesystem::path& path);

// Fails when file cannot be imported as the user macros, saying why in the interface language
// and naming it. It must be a readable file holding a macro table: anything else would import
// as no macros and erase every macro.
Status checkMacroImport(const std::filesystem::path& file, UiLanguage uiLanguage);

// Writes "macroNum" and the records of user macros 0 .. userMacroCount-1 in one atomic
// replacement; other keys of the file stay.
Status saveMacroFile(const MacroStore& store, const std::filesystem::path& path);

}  // namespace mdx
