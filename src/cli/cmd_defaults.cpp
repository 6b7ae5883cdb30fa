#include <iostream>
#include <memory>
#include <optional>

#include "cli/commands.h"
#include "cli/data_folder.h"
#include "cli/running_instance.h"
#include "cli/through_instance.h"
#include "ini/atomic_file.h"
#include "macro/macro_file.h"
#include "macro/notifier.h"
#include "profile/profile_io.h"
#include "profile/profile_store.h"
#include "session/session.h"

namespace mdx::cli {

namespace {

constexpr std::string_view kDefaultsCommand = "defaults";

struct DefaultsOptions {
    MouseOptions mouse;
    std::optional<std::filesystem::path> dataDir;
};

// The files only, for a running instance to read and apply: it owns the mouse.
int restoreDefaultFiles(const DataPaths& paths) {
    std::optional<FolderLock> lock(std::in_place, paths.configPath());
    ProfileStore profiles(paths.configPath());
    profiles.loadAtStart();
    if (const Status restored = profiles.restoreDefaultProfiles(); !restored) {
        return fail(kDefaultsCommand, restored.message(), kExitFailure);
    }
    const UiLanguage language = profiles.uiLanguage();
    StderrNotifier notifier;
    auto macros = std::make_unique<MacroStore>();
    loadMacroFile(*macros, paths.factoryMacroPath(language), MacroTable::User, language, notifier);
    if (const Status saved = saveMacroFile(*macros, paths.userMacroPath(language)); !saved) {
        return fail(kDefaultsCommand, saved.message(), kExitFailure);
    }
    // The instance reads the files under the same lock.
    lock.reset();
    std::cout << "Restored the factory settings of profiles 1-" << kUserProfileCount
              << " and the user macros\n";
    return kExitOk;
}

// defaults [--simulate] [--report-log FILE] [--data-dir DIR]: the factory profiles and the
// factory user macros of the language, then the current profile applied. Without a mouse the
// files are still written; only the reports stay unsent.
int runDefaults(const DefaultsOptions& args) {
    const std::optional<DataPaths> paths = openDataFolder(kDefaultsCommand, args.dataDir);
    if (!paths) {
        return kExitFailure;
    }
    if (RunningInstance::find()) {
        if (const int restored = restoreDefaultFiles(*paths); restored != kExitOk) {
            return restored;
        }
        // The instance's Reload applies the restored current profile.
        if (const std::optional<int> status = throughRunningInstance(kDefaultsCommand, {})) {
            return *status;
        }
    }
    Session session(args.mouse, *paths);
    if (const Status opened = session.openMouse(); !opened) {
        return fail(kDefaultsCommand, opened.message(), kExitFailure);
    }
    session.loadSettings();
    if (const Status restored = session.restoreDefaults(); !restored) {
        return fail(kDefaultsCommand, restored.message(), kExitFailure);
    }
    if (const Status logged = session.reportLogStatus(); !logged) {
        return fail(kDefaultsCommand, logged.message(), kExitFailure);
    }
    std::cout << "Restored the factory settings of profiles 1-" << kUserProfileCount
              << " and the user macros; profile " << session.profiles().currentConfig()
              << (session.hasMouse() ? " is applied\n" : " is current (no mouse to send it to)\n");
    return kExitOk;
}

}  // namespace

CommandRunner addDefaultsCommand(CLI::App& app) {
    auto options = std::make_shared<DefaultsOptions>();
    CLI::App* command =
        app.add_subcommand(std::string(kDefaultsCommand),
                           "restores the factory profiles and user macros, then applies");
    addMouseOptions(*command, options->mouse);
    addDataDirOption(*command, options->dataDir);
    return [options] { return runDefaults(*options); };
}

}  // namespace mdx::cli
