#include <iostream>
#include <optional>

#include "cli/args.h"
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
}

// defaults [--simulate] [--report-log FILE] [--data-dir DIR]: the factory profiles and the
// factory user macros of the language, then the current profile applied. Without a mouse the
// files are still written; only the reports stay unsent.
int runDefaults(std::span<const std::string_view> words) {
    const Args args(words, {"--simulate"}, {"--report-log", "--data-dir"});
    if (!checkUsage(kCommand, args, 0)) {
        return kExitUsage;
    }
    const std::optional<DataPaths> paths = openDataFolder(kCommand, args);
    if (!paths) {
        return kExitFailure;
    }
    const MouseOptions options = mouseOptions(args);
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
    DesktopOutcome desktop;
    ApplyTargets targets{device, *settings, actionState, applied, nullptr, &desktop};
    if (const Status stored = applyProfile(paths->configPath(), store.currentConfig(),
                                           store.profile().get(), targets);
        !stored) {
        return fail(kCommand,
                    "cannot write " + paths->configPath().string() + ": " + stored.message(),
                    kExitFailure);
    }
    if (!desktop.complete()) {
        std::cerr << "mdx-gmouse " << kCommand << ": " << desktop.summary() << '\n';
    }
    std::cout << "Restored the factory settings of profiles 1-" << kUserProfileCount
              << " and the user macros; profile " << store.currentConfig()
              << (connected ? " is applied\n" : " is current (no mouse to send it to)\n");
    return kExitOk;
}

}  // namespace mdx::cli
