// dpi-stage N: makes stage N of the current profile its current DPI stage, stores it and applies
// it. A running instance does it all (the mouse is its own); without one the command applies the
// profile as `apply` does, with DPI_LEVEL stored in the apply's write. A stage that is off is
// refused with status 1 either way, and nothing is written or sent.

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli/apply_command.h"
#include "cli/commands.h"
#include "cli/data_folder.h"
#include "cli/running_instance.h"
#include "ini/atomic_file.h"
#include "profile/init_settings.h"
#include "profile/profile_io.h"
#include "profile/profile_rules.h"

namespace mdx::cli {

namespace {

constexpr std::string_view kDpiStageCommand = "dpi-stage";

struct DpiStageOptions {
    int stage = 1;
    ApplyOptions target;
};

std::string stageOffMessage(int stage, int profile) {
    return "DPI stage " + std::to_string(stage) + " is off in profile " + std::to_string(profile) +
           "; switch it on first (mdx-gmouse set dpi-on" + std::to_string(stage) +
           "=on); nothing was changed";
}

// Through the instance; nothing when none runs (or it ended meanwhile).
std::optional<int> setThroughInstance(int stage) {
    std::optional<RunningInstance> instance = RunningInstance::find();
    if (!instance) {
        return std::nullopt;
    }
    if (const InstanceReply refused = instance->setDpiStage(stage)) {
        if (instanceEnded(*refused)) {
            return std::nullopt;
        }
        return fail(kDpiStageCommand, refused->message, kExitFailure);
    }
    const Result<ResidentState> state = instance->state();
    if (!state) {
        return fail(kDpiStageCommand, "the running instance did not answer: " + state.message(),
                    kExitFailure);
    }
    std::cout << "The running instance switched profile " << state.value().currentProfile
              << " to DPI stage " << state.value().dpiStage << " (" << state.value().dpi
              << " DPI).\n";
    return kExitOk;
}

int runDpiStage(const DpiStageOptions& options) {
    if (const std::optional<int> status = setThroughInstance(options.stage)) {
        return *status;
    }
    const std::optional<DataPaths> paths = openDataFolder(kDpiStageCommand, options.target.dataDir);
    if (!paths) {
        return kExitFailure;
    }
    const std::filesystem::path configPath = paths->configPath();
    // Held from the check to the apply's write, which joins it.
    const FolderLock lock(configPath);
    const int number = readCurrentConfig(configPath);
    MouseProfile profile = loadProfile(configPath, number, false, readUiLanguage(configPath));
    if (!selectDpiStage(profile, options.stage - 1)) {
        return fail(kDpiStageCommand, stageOffMessage(options.stage, number), kExitFailure);
    }
    ApplyOptions target = options.target;
    target.profile = number;
    target.command = kDpiStageCommand;
    target.dpiLevel = profile.dpiLevel;
    return runApply(target);
}

}  // namespace

CommandRunner addDpiStageCommand(CLI::App& app) {
    auto options = std::make_shared<DpiStageOptions>();
    CLI::App* command =
        app.add_subcommand(std::string(kDpiStageCommand),
                           "makes stage N the current profile's DPI stage and applies it");
    command->add_option("N", options->stage, "the DPI stage, 1-4; it must be on")
        ->required()
        ->check(CLI::Range(1, kDpiStageCount));
    addMouseOptions(*command, options->target.mouse);
    addDataDirOption(*command, options->target.dataDir);
    return [options] { return runDpiStage(*options); };
}

}  // namespace mdx::cli
