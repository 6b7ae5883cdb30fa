/*
 * Loads and saves macro tables as one INI section that holds a count and one encoded record per
 * index. Loading reports a file it can't use but still fills the table, and for the user table it
 * notes a read failure in loadProblem, which the editor's save button checks before it calls
 * saveMacroFile. An import is checked separately, without touching a store.
 */
#include "macro/macro_file.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "ini/ini.h"
#include "ini/regular_file.h"
#include "macro/macro_record.h"
#include "profile/file_messages.h"
#include "profile/ui_language.h"

namespace mdx {

namespace {

constexpr std::string_view kSection = "Macros";
constexpr std::string_view kCountKey = "macroNum";
constexpr std::size_t kCountBuffer = 3;  // two digits and the terminator
// One more than the record, for the terminator, as with the count.
constexpr std::size_t kRecordBuffer = kRecordLength + 1;

}  // namespace

bool hasMacroTable(const std::filesystem::path& path) {
    const std::string count = ini::readString(path, kSection, kCountKey, kCountBuffer);
    // all_of is true for an empty string, so that case needs its own test. A minus sign passes: a
    // negative count still marks a table, and loading takes it as 0.
    return !count.empty() && std::all_of(count.begin(), count.end(),
                                         [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

Status checkMacroFileReadable(const std::filesystem::path& path, UiLanguage uiLanguage) {
    const RegularFileRead read = readRegularFile(path, kMaxSettingsFileBytes);
    // A missing file is no error here; callers that need one test for it themselves.
    if (read.ok() || read.state == RegularFileRead::State::Missing) {
        return {};
    }
    return Status::error(unreadableFileMessage(path, read.problem(), uiLanguage));
}

Status checkMacroImport(const std::filesystem::path& file, UiLanguage uiLanguage) {
    if (Status readable = checkMacroFileReadable(file, uiLanguage); !readable) {
        return readable;
    }
    std::error_code error;
    // With the error code this overload doesn't throw; a failed query gives false and is reported
    // as a missing file.
    if (!std::filesystem::is_regular_file(file, error)) {
        return Status::error(missingFileMessage(file, uiLanguage));
    }
    if (hasMacroTable(file)) {
        return {};
    }
    if (uiLanguage.isEnglish()) {
        return Status::error(file.string() +
                             " holds no macro table ([Macros] macroNum); nothing was imported");
    }
    return Status::error(file.string() + " 中没有宏表（[Macros] macroNum），未导入");
}

void loadMacroFile(MacroStore& store, const std::filesystem::path& path, MacroTable table,
                   UiLanguage uiLanguage, Notifier& notifier) {
    const Status readable = checkMacroFileReadable(path, uiLanguage);
    std::error_code error;
    if (!readable) {
        notifier.showMessage(readable.message());
    } else if (!std::filesystem::is_regular_file(path, error)) {
        notifier.showMessage(missingFileMessage(path, uiLanguage));
    }
    if (table == MacroTable::User) {
        // A missing file passed the check above, so it is announced but not recorded as a problem.
        store.loadProblem = readable.message();
    }
    const int capacity = table == MacroTable::User ? kMaxUserMacros : kConstSlotCount;
    const int declared = ini::readInt(path, kSection, kCountKey, kCountBuffer);
    // A negative count gives 0 and one above the table's capacity is cut, so the reserve and the
    // loop stay within the table.
    const int count = std::clamp(declared, 0, capacity);

    std::vector<MacroSlot> slots;
    slots.reserve(count);
    for (int i = 0; i < count; ++i) {
        slots.push_back(decodeRecord(
            std::string_view(ini::readString(path, kSection, std::to_string(i), kRecordBuffer))));
    }

    store.fillTable(table, slots);
    if (table == MacroTable::User) {
        // Selects the last macro loaded: 5 records give index 4, none gives 0.
        store.currentMacro = std::max(count - 1, 0);
    }
}

Status saveMacroFile(const MacroStore& store, const std::filesystem::path& path) {
    const int count = std::clamp<int>(store.userMacroCount, 0, kMaxUserMacros);
    std::vector<ini::Write> writes;
    writes.reserve(count + 1);
    // The count and records are gathered first and handed over in a single call, with the count
    // matching the records that follow it.
    writes.push_back({std::string(kSection), std::string(kCountKey), std::to_string(count)});
    for (int i = 0; i < count; ++i) {
        writes.push_back(
            {std::string(kSection), std::to_string(i), encodeRecord(store.userMacros[i])});
    }
    return ini::writeStrings(path, writes);
}

}  // namespace mdx
