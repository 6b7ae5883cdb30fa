#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli/apply_command.h"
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

// Without a mouse the profile is still stored and set on the desktop; the prompt says so.
int reportNoMouse(int uiLanguage, int profile) {
    std::cerr << plugInPrompt(uiLanguage) << '\n';
    return fail(kCommand,
                "profile " + std::to_string(profile) +
                    " is stored and set on the desktop; nothing reached the mouse",
                kExitNoMouse);
}

}  // namespace

// apply [--profile N] [--simulate] [--report-log FILE] [--data-dir DIR]: sends the current
// profile (or profile N, selected as its button would) to the mouse and the desktop, and stores
// it as the applied and current one.
int runApply(const ApplyOptions& args) {
    const std::optional<int> selected = args.profile;
    const std::optional<DataPaths> paths = openDataFolder(kCommand, args.dataDir);
    if (!paths) {
        return kExitFailure;
    }
    const std::filesystem::path configPath = paths->configPath();
    const int uiLanguage = readUiLanguage(configPath);

    const MouseOptions options = args.mouse;
    OpenedMouse mouse;
    if (const Status opened = openMouse(options, mouse); !opened) {
        return fail(kCommand, opened.message(), kExitFailure);
    }
    const bool connected = mouse.transport != nullptr;

    const int currentConfig = selected.value_or(readCurrentConfig(configPath));
    const MouseProfile profile = loadProfile(configPath, currentConfig, false, uiLanguage);
    DeviceLink device(std::move(mouse.transport));
    const std::unique_ptr<SystemSettings> settings = systemSettingsFor(options, paths->dataDir());
    ActionState actionState;
    AppliedState applied;
    ApplyTargets targets{device, *settings, actionState, applied};
    if (const Status stored = applyProfile(configPath, currentConfig, profile, targets); !stored) {
        return fail(kCommand, "the profile was sent but not stored: " + stored.message(),
                    kExitFailure);
    }
    return connected ? kExitOk : reportNoMouse(uiLanguage, currentConfig);
}

CommandRunner addApplyCommand(CLI::App& app) {
    auto options = std::make_shared<ApplyOptions>();
    CLI::App* command = app.add_subcommand(
        std::string(kCommand), "sends a profile to the mouse and the desktop and makes it current");
    addProfileOption(*command, options->profile, 1, kUserProfileCount);
    addMouseOptions(*command, options->mouse);
    addDataDirOption(*command, options->dataDir);
    return [options] { return runApply(*options); };
}

}  // namespace mdx::cli
