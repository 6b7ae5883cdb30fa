/*
 * Writes the current profile of the data folder to a file the user names. Registration binds the
 * arguments to a shared options struct and returns a runner, which opens the folder, loads a store
 * from its config path and lets that store do the export. Failures in the runner end with
 * kExitFailure.
 */
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include <string>

#include "cli/commands.h"
#include "cli/data_folder.h"
#include "profile/profile_io.h"
#include "profile/profile_store.h"

namespace mdx::cli {

namespace {

constexpr std::string_view kExportCommand = "export";

struct ExportOptions {
    std::string file;
    std::optional<std::filesystem::path> dataDir;
};

int runExport(const ExportOptions& options) {
    const std::optional<DataPaths> paths = openDataFolder(kExportCommand, options.dataDir);
    if (!paths) {
        return kExitFailure;
    }
    std::error_code error;
    // A relative FILE is resolved here, so the store and the success message use the same full
    // path.
    const std::filesystem::path file = std::filesystem::absolute(options.file, error);
    if (error) {
        return fail(kExportCommand, options.file + ": " + error.message(), kExitFailure);
    }
    ProfileStore store(paths->configPath());
    store.loadAtStart();
    if (Status saved = store.exportProfile(file); !saved) {
        return fail(kExportCommand, saved.message(), kExitFailure);
    }
    std::cout << "Exported profile " << store.currentConfig() << " to " << file.string()
              << " (section \"" << configSection(kTransferConfig) << "\")\n";
    return kExitOk;
}

}  // namespace

CommandRunner addExportCommand(CLI::App& app) {
    // CLI11 fills these fields during parsing, after this function has returned; the runner's copy
    // of the pointer keeps them alive.
    auto options = std::make_shared<ExportOptions>();
    CLI::App* command = app.add_subcommand(std::string(kExportCommand),
                                           "writes the current profile to a profile file");
    command->add_option("FILE", options->file, "the file to write")->required();
    addDataDirOption(*command, options->dataDir);
    return [options] { return runExport(*options); };
}

}  // namespace mdx::cli
