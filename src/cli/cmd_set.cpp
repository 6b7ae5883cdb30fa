// set [--profile N] [--apply] ... NAME=VALUE...: changes settings of a profile by name and saves
// them in one replacement of config.ini.

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/apply_command.h"
#include "cli/commands.h"
#include "cli/data_folder.h"
#include "cli/profile_settings.h"
#include "cli/through_instance.h"
#include "ini/atomic_file.h"
#include "profile/init_settings.h"
#include "profile/profile_io.h"
#include "profile/profile_rules.h"

namespace mdx::cli {

namespace {

constexpr std::string_view kSetCommand = "set";

struct SetOptions {
    // Profile, mouse and data folder options are kept in the form runApply takes, so --apply can
    // hand them on unchanged.
    ApplyOptions target;
    bool apply = false;
    std::vector<std::string> assignments;
};

// Works in a fixed order: lock, read, change in memory, check, save, unlock, then tell the running
// instance or apply directly. An error before the save leaves config.ini as it was.
int runSet(const SetOptions& options) {
    const std::optional<DataPaths> paths = openDataFolder(kSetCommand, options.target.dataDir);
    if (!paths) {
        return kExitFailure;
    }
    const std::filesystem::path configPath = paths->configPath();
    // Held from the read to the replacement: a concurrent edit is then never undone.
    std::optional<FolderLock> lock(std::in_place, configPath);
    // Without --profile the current profile is changed. Its number is read under the lock and
    // kept, because the save and the apply below must mean the same profile.
    const int number = options.target.profile.value_or(readCurrentConfig(configPath));
    const MouseProfile before = loadProfile(configPath, number, false, readUiLanguage(configPath));

    // The assignments change a copy one after another, so a later one sees the result of an
    // earlier one. The first bad one returns before the save, which makes the whole list take
    // effect or none of it.
    MouseProfile profile = before;
    for (const std::string& assignment : options.assignments) {
        if (const Status applied = applySetting(profile, assignment); !applied) {
            return fail(kSetCommand, applied.message() + "; nothing was written", kExitUsage);
        }
    }
    // Compares the button tables from before and after the whole list, so the order of the
    // assignments does not matter to this check. The index counts from 0: a result of 0 is
    // reported as button1.
    if (const std::optional<int> button =
            lostPrimaryClick(before.buttonFunction, profile.buttonFunction)) {
        return fail(kSetCommand,
                    "button" + std::to_string(*button + 1) +
                        " holds the last primary click and must keep it; nothing was written",
                    kExitUsage);
    }
    // Values that equal the stored ones cause no write, yet the request and the apply below still
    // follow.
    if (profile != before) {
        if (const Status saved = saveProfile(configPath, number, profile); !saved) {
            return fail(kSetCommand, saved.message(), kExitFailure);
        }
    }
    // The file work is done, so the lock is dropped before the running instance is called or
    // runApply starts; neither has to work while this command holds it.
    lock.reset();
    InstanceRequest request;
    if (options.apply) {
        request.applyProfile = number;
    }
    // A status from here is final and the direct way below is skipped. No value means the command
    // must carry on by itself.
    if (const std::optional<int> status = throughRunningInstance(kSetCommand, request)) {
        return *status;
    }
    if (!options.apply) {
        return kExitOk;
    }
    // The number is pinned in the copy: without --profile, runApply would otherwise have no number
    // from here and might not take the profile just saved.
    ApplyOptions target = options.target;
    target.profile = number;
    target.command = kSetCommand;
    return runApply(target);
}

}  // namespace

CommandRunner addSetCommand(CLI::App& app) {
    auto options = std::make_shared<SetOptions>();
    CLI::App* command = app.add_subcommand(std::string(kSetCommand),
                                           "changes settings of a profile by name and saves them");
    addProfileOption(*command, options->target.profile, 1, kUserProfileCount);
    command->add_flag("--apply", options->apply, "then apply the profile as `apply` does");
    addMouseOptions(*command, options->target.mouse);
    addDataDirOption(*command, options->target.dataDir);
    // Names with the same values share a line: "button1...button8: ...".
    std::string names;
    const auto all = settingNames();
    // Each round joins neighbours with the same stem and the same values. With button1 to button8
    // at the front, last moves from 0 to 7, the line reads "button1...button8", and the next round
    // starts at 8. Equal names that are not adjacent get lines of their own.
    for (std::size_t first = 0, last = 0; first < all.size(); first = last + 1) {
        last = first;
        const auto stem = [](std::string_view name) {
            return name.substr(0, name.find_last_not_of("0123456789") + 1);
        };
        while (last + 1 < all.size() && stem(all[last + 1]) == stem(all[first]) &&
               settingValues(all[last + 1]) == settingValues(all[first])) {
            ++last;
        }
        names += "\n  " + std::string(all[first]) +
                 (last > first ? "..." + std::string(all[last]) : "") + ": " +
                 settingValues(all[first]);
    }
    command->add_option("NAME=VALUE", options->assignments, "settings to change:" + names)
        ->required();
    return [options] { return runSet(*options); };
}

}  // namespace mdx::cli
