#include <iostream>
#include <memory>
#include <optional>

#include "cli/commands.h"
#include "cli/data_folder.h"
#include "device/apply_profile.h"
#include "device/device_link.h"
#include "device/mouse_connection.h"
#include "macro/macro_file.h"
#include "macro/macro_store.h"
#include "profile/profile_io.h"
#include "profile/profile_store.h"

namespace mdx::cli {

namespace {

constexpr std::string_view kCommand = "defaults";

struct DefaultsOptions {
    MouseOptions mouse;
    std::optional<std::filesystem::path> dataDir;
};

// defaults [--simulate] [--report-log FILE] [--data-dir DIR]: the factory profiles and the
// factory user macros of the language, then the current profile applied. Without a mouse the
// files are still written; only the reports stay unsent.
int runDefaults(const DefaultsOptions& args) {
    const std::optional<DataPaths> paths = openDataFolder(kCommand, args.dataDir);
    if (!paths) {
        return kExitFailure;
    }
    const MouseOptions options = args.mouse;
    OpenedMouse mouse;
    if (const Status opened = openMouse(options, mouse); !opened) {
        return fail(kCommand, opened.message(), kExitFailure);
    }

    ProfileStore store(paths->configPath());
    store.loadAtStart();
    if (Status restored = store.restoreDefaultProfiles(); !restored) {
        return fail(kCommand,
                    "cannot write " + paths->configPath().string() + ": " + restored.message(),
                    kExitFailure);
    }

    const int uiLanguage = store.uiLanguage();
    StderrNotifier notifier;
    MacroStore macros;
    loadMacroFile(macros, paths->factoryMacroPath(uiLanguage), MacroTable::User, notifier);
    const std::filesystem::path macroPath = paths->userMacroPath(uiLanguage);
    if (const Status saved = saveMacroFile(macros, macroPath); !saved) {
        return fail(kCommand, "cannot write " + macroPath.string() + ": " + saved.message(),
                    kExitFailure);
    }

    const bool connected = mouse.transport != nullptr;
    DeviceLink device(std::move(mouse.transport));
    const std::unique_ptr<SystemSettings> settings = systemSettingsFor(options, paths->dataDir());
    ActionState actionState;
    AppliedState applied;
    ApplyTargets targets{device, *settings, actionState, applied};
    if (const Status stored = applyProfile(paths->configPath(), store.currentConfig(),
                                           store.profile().get(), targets);
        !stored) {
        return fail(kCommand,
                    "cannot write " + paths->configPath().string() + ": " + stored.message(),
                    kExitFailure);
    }
    std::cout << "Restored the factory settings of profiles 1-" << kUserProfileCount
              << " and the user macros; profile " << store.currentConfig()
              << (connected ? " is applied\n" : " is current (no mouse to send it to)\n");
    return kExitOk;
}

}  // namespace

CommandRunner addDefaultsCommand(CLI::App& app) {
    auto options = std::make_shared<DefaultsOptions>();
    CLI::App* command = app.add_subcommand(
        std::string(kCommand), "restores the factory profiles and user macros, then applies");
    addMouseOptions(*command, options->mouse);
    addDataDirOption(*command, options->dataDir);
    return [options] { return runDefaults(*options); };
}

}  // namespace mdx::cli
