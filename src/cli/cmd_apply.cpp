#include <iostream>
#include <optional>
#include <string>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/data_folder.h"
#include "device/apply_profile.h"
#include "device/device_link.h"
#include "device/mouse_connection.h"
#include "profile/init_settings.h"
#include "profile/profile_io.h"

namespace mdx::cli {

namespace {

constexpr std::string_view kCommand = "apply";

}  // namespace

// apply [--profile N] [--simulate] [--report-log FILE] [--data-dir DIR]: sends the current
// profile (or profile N, selected as its button would) to the mouse and the desktop, and stores
// it as the applied and current one.
int runApply(std::span<const std::string_view> words) {
    const Args args(words, {"--simulate"}, {"--profile", "--report-log", "--data-dir"});
    if (!checkUsage(kCommand, args, 0)) {
        return kExitUsage;
    }
    std::optional<int> selected;
    if (!readProfileOption(kCommand, args, 1, kUserProfileCount, selected)) {
        return kExitUsage;
    }
    const std::optional<DataPaths> paths = openDataFolder(kCommand, args);
    if (!paths) {
        return kExitFailure;
    }
    const std::filesystem::path configPath = paths->configPath();
    const int uiLanguage = readUiLanguage(configPath);

    const MouseOptions options = mouseOptions(args);
    OpenedMouse mouse;
    if (const Status opened = openMouse(options, mouse); !opened) {
        return fail(kCommand, opened.message(), kExitFailure);
    }
    if (!mouse.transport) {
        std::cerr << plugInPrompt(uiLanguage) << '\n';
        return kExitNoMouse;
    }

    const int currentConfig = selected.value_or(readCurrentConfig(configPath));
    const MouseProfile profile = loadProfile(configPath, currentConfig, false, uiLanguage);
    DeviceLink device(std::move(mouse.transport));
    const std::unique_ptr<SystemSettings> settings = systemSettingsFor(options, paths->dataDir());
    ActionState actionState;
    AppliedState applied;
    DesktopOutcome desktop;
    ApplyTargets targets{device, *settings, actionState, applied, nullptr, &desktop};
    if (const Status stored = applyProfile(configPath, currentConfig, profile, targets); !stored) {
        return fail(kCommand, "the profile was sent but not stored: " + stored.message(),
                    kExitFailure);
    }
    if (!desktop.complete()) {
        std::cerr << "mdx-gmouse " << kCommand << ": " << desktop.summary() << '\n';
    }
    return kExitOk;
}

}  // namespace mdx::cli
