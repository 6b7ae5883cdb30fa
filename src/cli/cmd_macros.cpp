/*
 * Lists, copies and edits the user macros of one macro file. Parsing fills a shared MacrosOptions,
 * in which the chosen subcommand sets the action. runMacros hands it to editMacroFile, which
 * resolves the target file, takes the folder lock unless it only lists, and fills a MacroStore.
 * Edits change that store in memory, and the file is then written from the whole store, so a
 * refused edit leaves the file as it was. After a successful change in the data folder a running
 * instance is asked to reload.
 */
#include <charconv>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/commands.h"
#include "cli/data_folder.h"
#include "cli/macro_json.h"
#include "cli/set_up_language.h"
#include "cli/through_instance.h"
#include "ini/atomic_file.h"
#include "ini/regular_file.h"
#include "macro/macro_editor.h"
#include "macro/macro_file.h"
#include "macro/macro_name.h"
#include "macro/macro_steps_text.h"
#include "profile/file_messages.h"
#include "profile/init_settings.h"
#include "profile/profile_io.h"

namespace mdx::cli {

namespace {

namespace fs = std::filesystem;

// The macros as the macro panel lists them: name, repeat setting and the event list's lines.
std::string macrosText(const MacroStore& store, const fs::path& file) {
    std::ostringstream out;
    out << file.string() << ": " << store.userMacroCount
        << (store.userMacroCount == 1 ? " macro\n" : " macros\n");
    for (int i = 0; i < store.userMacroCount; ++i) {
        const MacroSlot& slot = store.userMacros[i];
        out << '\n' << i + 1 << ". " << utf16ToUtf8(printableName(slotName(slot))) << "  (";
        // The count is shown only while repeating is on, because switching it off leaves the old
        // count in the slot.
        if (slot.repeatEnabled != 0) {
            out << "repeat " << slot.repeatCount << " times, ";
        }
        // The event count is stored in eight bits; widening it to int prints a number rather than
        // a character.
        out << int{slot.eventCount} << (slot.eventCount == 1 ? " event)\n" : " events)\n");
        for (const std::string& line : eventListLines(slot)) {
            out << "    " << line << '\n';
        }
        if (slot.eventCount > 0) {
            out << "    steps: " << macroStepsText(slot) << '\n';
        }
    }
    return out.str();
}

constexpr std::string_view kMacrosCommand = "macros";

// List is what runs when no subcommand is given. Import and ImportJson replace the whole list,
// Export copies it, and the remaining five change a list that was loaded first.
enum class MacroAction { List, Export, Import, ImportJson, New, Delete, Rename, Repeat, Steps };

struct MacrosOptions {
    MacroAction action = MacroAction::List;
    bool json = false;
    // Set by --file. When it is absent, the data folder's macro file for the interface language is
    // used.
    std::optional<fs::path> file;
    std::optional<fs::path> dataDir;
    std::string path;  // export, import, import-json
    int number = 0;    // 1-based macro of delete, rename, repeat, steps
    std::string name;
    // Kept as typed: editMacro picks out "held", and applyEdit reads "off" or a count.
    std::string repeat;
    // Absent when `new` is given without --steps, which makes a macro with no steps.
    std::optional<std::string> steps;
};

// The macro file a command works on and the data folder (not found: with --file only).
struct MacroTarget {
    fs::path file;
    std::optional<DataPaths> paths;
    UiLanguage uiLanguage;
};

// Finds the file and the message language. It returns nothing only when the data folder cannot be
// opened, and the caller then just returns the failure status.
std::optional<MacroTarget> macroTarget(const MacrosOptions& options) {
    MacroTarget target;
    if (options.file) {
        // A file given by name is read without opening (or creating) a data folder; its messages
        // still come in the set-up's language.
        target.file = fs::absolute(*options.file);
        target.uiLanguage = setUpLanguage(options.dataDir);
        return target;
    }
    target.paths = openDataFolder(kMacrosCommand, options.dataDir);
    if (!target.paths) {
        return std::nullopt;
    }
    // The language has to be known first, because userMacroPath chooses the file by it.
    target.uiLanguage = readUiLanguage(target.paths->configPath());
    target.file = target.paths->userMacroPath(target.uiLanguage);
    return target;
}

// The parser's message without its "[json.exception.parse_error.101] " tag.
std::string jsonErrorText(const nlohmann::json::exception& error) {
    const std::string_view text = error.what();
    // In "[json.exception.parse_error.101] parse error" the search finds the "] " that ends the
    // tag, and skipping those two characters leaves "parse error". Text that does not start with a
    // bracket is kept whole, even if "] " occurs later in it.
    const std::size_t tag = text.starts_with('[') ? text.find("] ") : std::string_view::npos;
    return std::string(tag == std::string_view::npos ? text : text.substr(tag + 2));
}

// Fails, naming the macro file, when it cannot be read. A missing file or anything else in its
// place fails the command rather than read as no macros.
Status checkMacroFileExists(const fs::path& file, UiLanguage uiLanguage) {
    if (Status readable = checkMacroFileReadable(file, uiLanguage); !readable) {
        return readable;
    }
    std::error_code error;
    // The error_code overload returns false for a missing file, for a folder and when the query
    // itself fails, so all of these give the missing-file message.
    return fs::is_regular_file(file, error) ? Status()
                                            : Status::error(missingFileMessage(file, uiLanguage));
}

// Reads a whole decimal count from 1 to kMaxRepeatCount. "12x" is refused because parsing stops
// before the end, "-5" because it is below 1, and an empty text or one too large for int because
// from_chars reports an error. Leading blanks and a plus sign are not accepted either.
std::optional<int> repeatCount(std::string_view text) {
    int count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size() || count < 1 ||
        count > kMaxRepeatCount) {
        return std::nullopt;
    }
    return count;
}

// The old steps go entirely, so no stale step stays in the file's record.
void replaceSteps(MacroSlot& slot, const std::vector<MacroEvent>& steps) {
    // The loop covers the slot's full capacity, not just the new steps: with three steps, events 0
    // to 2 are set and the rest become blank.
    for (int k = 0; k < kSlotEventCapacity; ++k) {
        setEventAt(slot, k, k < std::ssize(steps) ? steps[k] : MacroEvent{});
    }
    // The caller must pass no more steps than the slot holds: the loop drops any beyond the
    // capacity, but this count would still include them. It must also fit in eight bits.
    slot.eventCount = static_cast<std::uint8_t>(steps.size());
}

// Writes the whole store and turns the result into an exit status. It prints only on failure; a
// success message is up to the caller.
int save(const MacroStore& store, const fs::path& file) {
    if (const Status saved = saveMacroFile(store, file); !saved) {
        return fail(kMacrosCommand, saved.message(), kExitFailure);
    }
    return kExitOk;
}

// macros repeat N held: "held" belongs to the profile: its macros repeat while the button is
// held.
int repeatWhileHeld(const std::optional<DataPaths>& paths) {
    // The paths are absent when --file was given, and then there is no profile to change.
    if (!paths) {
        return fail(kMacrosCommand, "'held' is a setting of the current profile; leave out --file",
                    kExitUsage);
    }
    const fs::path configPath = paths->configPath();
    const int number = readCurrentConfig(configPath);
    MouseProfile profile = loadProfile(configPath, number, false, readUiLanguage(configPath));
    // Held repeating is one setting for the whole profile, so no macro slot changes here and the
    // macro number plays no part.
    profile.macroMode = 1;
    if (const Status saved = saveProfile(configPath, number, profile); !saved) {
        return fail(kMacrosCommand, saved.message(), kExitFailure);
    }
    std::cout << "The macros of profile " << number << " now repeat while their button is held\n";
    return kExitOk;
}

// Checks that a macro can be named `name`: a valid name no other macro than `keep` has.
Status checkNewName(const MacroStore& store, const std::string& name, int keep) {
    if (Status valid = checkMacroName(utf8ToUtf16(name)); !valid) {
        return valid;
    }
    const int same = store.findMacroByName(utf8ToUtf16(name));
    // Only an index below userMacroCount counts as a clash. Renaming the macro at index 1 to its
    // present name finds index 1, which equals keep, and passes. A new macro passes -1, which
    // equals no index, so a match with an existing macro is refused.
    if (same < store.userMacroCount && same != keep) {
        return Status::error("a macro named '" + name + "' exists");
    }
    return {};
}

// Makes the edit in store, or says why it cannot be made and leaves store as it was.
Status applyEdit(const MacrosOptions& options, int index, MacroStore& store) {
    // Starts as a successful empty list, so leaving out the steps is no error. The text is parsed
    // before the switch, so malformed steps are refused before `new` has added a macro.
    Result<std::vector<MacroEvent>> steps = std::vector<MacroEvent>{};
    if (options.steps) {
        steps = parseMacroSteps(*options.steps);
    }
    if (!steps) {
        return steps.status();
    }
    switch (options.action) {
        case MacroAction::New: {
            // checkNewName tests validity again; testing it here first means that an invalid name
            // is reported as such even when the list is full.
            if (Status valid = checkMacroName(utf8ToUtf16(options.name)); !valid) {
                return valid;
            }
            if (store.userMacroCount >= kMaxUserMacros) {
                return Status::error("there are " + std::to_string(kMaxUserMacros) +
                                     " macros already");
            }
            if (Status free = checkNewName(store, options.name, -1); !free) {
                return free;
            }
            store.createMacro(utf8ToUtf16(options.name));
            // createMacro has already raised the count, so the new macro is the last one: with two
            // macros before, the count is now 3 and the index 2.
            replaceSteps(store.userMacros[store.userMacroCount - 1], *steps);
            return {};
        }
        case MacroAction::Delete:
            store.deleteMacro(index);
            return {};
        case MacroAction::Rename:
            if (Status free = checkNewName(store, options.name, index); !free) {
                return free;
            }
            setSlotName(store.userMacros[index], utf8ToUtf16(options.name));
            return {};
        case MacroAction::Repeat:
            if (options.repeat == "off") {
                store.userMacros[index].repeatEnabled = 0;
            } else if (const std::optional<int> count = repeatCount(options.repeat)) {
                store.userMacros[index].repeatEnabled = 1;
                // repeatCount has limited the value to kMaxRepeatCount, so it fits the slot's
                // 16-bit field.
                store.userMacros[index].repeatCount = static_cast<std::uint16_t>(*count);
            } else {
                return Status::error("'" + options.repeat + "' is not off, held or a count 1-" +
                                     std::to_string(kMaxRepeatCount));
            }
            return {};
        case MacroAction::Steps:
            replaceSteps(store.userMacros[index], *steps);
            return {};
        // editMacroFile finishes these four itself and does not pass them on. They are named so
        // that the switch covers every action.
        case MacroAction::List:
        case MacroAction::Export:
        case MacroAction::Import:
        case MacroAction::ImportJson:
            return {};
    }
    return {};
}

int editMacro(const MacrosOptions& options, const MacroTarget& target, MacroStore& store) {
    // The user counts from 1 and the store from 0, so N = 1 is index 0. `new` has no N: its number
    // stays 0 and its index -1, which is why the range test leaves it out.
    const int index = options.number - 1;
    if (options.action != MacroAction::New && (index < 0 || index >= store.userMacroCount)) {
        return fail(kMacrosCommand,
                    "no macro " + std::to_string(options.number) + "; " + target.file.string() +
                        " holds " + std::to_string(store.userMacroCount),
                    kExitUsage);
    }
    // Handled before applyEdit because it changes the profile and not the store. The macro file is
    // not written, yet N must still name an existing macro.
    if (options.action == MacroAction::Repeat && options.repeat == "held") {
        return repeatWhileHeld(target.paths);
    }
    // Saving comes after this test, which is what makes "nothing was written" true for each
    // refusal.
    if (const Status edited = applyEdit(options, index, store); !edited) {
        return fail(kMacrosCommand, edited.message() + "; nothing was written", kExitUsage);
    }
    return save(store, target.file);
}

}  // namespace

namespace {

int editMacroFile(const MacrosOptions& options) {
    // An option given with an empty value counts as present, so it is refused here before it can
    // be taken for a path.
    if (options.file && options.file->empty()) {
        return fail(kMacrosCommand, "--file names no file", kExitUsage);
    }
    const bool takesPath = options.action == MacroAction::Export ||
                           options.action == MacroAction::Import ||
                           options.action == MacroAction::ImportJson;
    if (takesPath && options.path.empty()) {
        return fail(kMacrosCommand, "an empty FILE names no file; nothing was written", kExitUsage);
    }
    const std::optional<MacroTarget> target = macroTarget(options);
    if (!target) {
        return kExitFailure;
    }
    // An edit holds the folder's lock from the read to the replacement, so a concurrent edit is
    // never undone. Listing writes nothing.
    std::optional<FolderLock> lock;
    if (options.action != MacroAction::List) {
        lock.emplace(target->file);
    }
    // A file that is there but cannot be read is not replaced: it may hold what the user wants.
    if (const Status readable = checkMacroFileReadable(target->file, target->uiLanguage);
        !readable) {
        return fail(kMacrosCommand, readable.message(), kExitFailure);
    }
    StderrNotifier notifier;
    auto store = std::make_unique<MacroStore>();
    // The two imports replace the whole list, so they finish in this switch without loading the
    // target file or requiring that it exists. The other actions leave it and load the target
    // below.
    switch (options.action) {
        case MacroAction::Import: {
            const fs::path source = fs::absolute(options.path);
            // The source is checked beforehand because no result of the load below is looked at;
            // without this check, a bad source could go on to replace the user's macros.
            if (const Status importable = checkMacroImport(source, target->uiLanguage);
                !importable) {
                return fail(kMacrosCommand, importable.message(), kExitFailure);
            }
            loadMacroFile(*store, source, MacroTable::User, target->uiLanguage, notifier);
            if (const int saved = save(*store, target->file); saved != kExitOk) {
                return saved;
            }
            std::cout << "Imported " << store->userMacroCount << " macros into "
                      << target->file.string() << '\n';
            return kExitOk;
        }
        case MacroAction::ImportJson: {
            // A folder, a FIFO or a device is no JSON file: reading it would fail or never end.
            const RegularFileRead read = readRegularFile(options.path, kMaxSettingsFileBytes);
            if (!read.ok()) {
                return fail(kMacrosCommand, options.path + " " + read.problem(), kExitFailure);
            }
            nlohmann::json json;
            try {
                // Only parsing can throw into this handler. A file that cannot be read has already
                // returned kExitFailure, while malformed JSON gives kExitUsage.
                json = nlohmann::json::parse(read.bytes);
            } catch (const nlohmann::json::exception& error) {
                // Malformed JSON is bad input like a value that fails a check.
                return fail(kMacrosCommand,
                            options.path + " is not valid JSON: " + jsonErrorText(error) +
                                "; nothing was written",
                            kExitUsage);
            }
            // A refused document may leave the store partly filled, but the store is local and is
            // saved only after this test.
            if (const Status read = macrosFromJson(json, *store); !read) {
                return fail(kMacrosCommand,
                            options.path + ": " + read.message() + "; nothing was written",
                            kExitUsage);
            }
            return save(*store, target->file);
        }
        case MacroAction::List:
        case MacroAction::Export:
        case MacroAction::New:
        case MacroAction::Delete:
        case MacroAction::Rename:
        case MacroAction::Repeat:
        case MacroAction::Steps:
            break;
    }
    // The remaining actions all need an existing file, `new` included: it adds to a list and does
    // not create the first file.
    if (const Status exists = checkMacroFileExists(target->file, target->uiLanguage); !exists) {
        return fail(kMacrosCommand, exists.message(), kExitFailure);
    }
    loadMacroFile(*store, target->file, MacroTable::User, target->uiLanguage, notifier);
    switch (options.action) {
        case MacroAction::List:
            std::cout << (options.json ? macrosJson(*store).dump() + "\n"
                                       : macrosText(*store, target->file));
            return kExitOk;
        case MacroAction::Export:
            return save(*store, fs::absolute(options.path));
        // Both imports have returned in the first switch, so only new, delete, rename, repeat and
        // steps arrive here.
        default:
            return editMacro(options, *target, *store);
    }
}

// The data folder's macro file (or config.ini, for `repeat N held`) changed: a running instance
// reads it again. A file named by --file is no file of the instance's.
int runMacros(const MacrosOptions& options) {
    const int status = editMacroFile(options);
    // Both imports count as writes too. editMacroFile has given up its lock by returning, so the
    // instance can take it for the reload.
    const bool wroteDataFolder = !options.file && options.action != MacroAction::List &&
                                 options.action != MacroAction::Export;
    if (status != kExitOk || !wroteDataFolder) {
        return status;
    }
    return throughRunningInstance(kMacrosCommand, {}).value_or(kExitOk);
}

// Adds one subcommand that records its action once it has been parsed. fallthrough lets the
// options of `macros` follow the subcommand, as in `macros delete 2 --file FILE`. The callback
// holds options by reference, so they must outlive parsing; action is a parameter and is therefore
// captured by value.
CLI::App* addAction(CLI::App& macros, MacrosOptions& options, MacroAction action,
                    const std::string& name, const std::string& description) {
    CLI::App* command = macros.add_subcommand(name, description);
    command->fallthrough();
    command->parse_complete_callback([&options, action] { options.action = action; });
    return command;
}

void addNumber(CLI::App& command, MacrosOptions& options) {
    command.add_option("N", options.number, "the macro's number in the list")
        ->required()
        ->check(CLI::Range(1, kMaxUserMacros));
}

}  // namespace

CommandRunner addMacrosCommand(CLI::App& app) {
    auto options = std::make_shared<MacrosOptions>();
    // The options below bind to fields of this struct by reference. The pointer captured by the
    // returned runner keeps it alive through parsing and the run.
    MacrosOptions& o = *options;
    CLI::App* macros = app.add_subcommand(
        std::string(kMacrosCommand),
        "lists or edits the user macros of the interface language (or of --file)");
    macros->add_option("--file", o.file, "the macro file instead of the language's")
        ->type_name("FILE");
    macros->add_flag("--json", o.json, "list as one JSON object");
    addDataDirOption(*macros, o.dataDir);
    // With no subcommand the action keeps its default and the macros are listed. At most one is
    // allowed, so the subcommands can share the path, number, name and steps fields without
    // overwriting each other.
    macros->require_subcommand(0, 1);

    const std::string stepsHelp =
        "steps such as 'ctrl:down 20, c:down 30, c:up 20, ctrl:up 15': a key name, down or up, "
        "the delay after it (0-65535 ms); at most " +
        std::to_string(kMaxMacroSteps) + " steps and " + std::to_string(kMaxMacroPresses) +
        " presses";
    addAction(*macros, o, MacroAction::Export, "export", "writes the macros to a macro file")
        ->add_option("FILE", o.path, "the macro file to write")
        ->required();
    addAction(*macros, o, MacroAction::Import, "import", "replaces the macros by a macro file's")
        ->add_option("FILE", o.path, "the macro file to read")
        ->required();
    addAction(*macros, o, MacroAction::ImportJson, "import-json",
              "replaces the macros by the JSON of `macros --json`")
        ->add_option("FILE", o.path, "the JSON file to read")
        ->required();
    CLI::App* create = addAction(*macros, o, MacroAction::New, "new", "adds a macro at the end");
    create->add_option("NAME", o.name, "its name, at most 19 characters")->required();
    create->add_option("--steps", o.steps, stepsHelp)->type_name("STEPS");
    addNumber(*addAction(*macros, o, MacroAction::Delete, "delete", "removes macro N"), o);
    CLI::App* rename = addAction(*macros, o, MacroAction::Rename, "rename", "renames macro N");
    // CLI11 fills positional arguments in the order they are added, so N has to come before NAME:
    // `rename 2 copy` sets number to 2 and name to "copy".
    addNumber(*rename, o);
    rename->add_option("NAME", o.name, "the new name, at most 19 characters")->required();
    CLI::App* repeat =
        addAction(*macros, o, MacroAction::Repeat, "repeat", "sets how often macro N plays");
    addNumber(*repeat, o);
    repeat
        ->add_option("REPEAT", o.repeat,
                     "off (once), a count 1-65535, or held (the current profile's macros repeat "
                     "while the button is held)")
        ->required();
    CLI::App* steps =
        addAction(*macros, o, MacroAction::Steps, "steps", "replaces the steps of macro N");
    addNumber(*steps, o);
    // Fills the same field as --steps of `new`, but is required here, so applyEdit has a text to
    // parse and does not clear the macro because the argument was left out.
    steps->add_option("STEPS", o.steps, stepsHelp)->required();
    return [options] { return runMacros(*options); };
}

}  // namespace mdx::cli
