/*
 * Reads a profile file into the current profile, saves it and has a running instance reload. The
 * source file is checked before the folder lock is taken; loading, importing and saving then
 * happen under that lock, which is released before the instance is contacted. An unreadable file
 * or a failed save gives kExitFailure, refused content kExitUsage.
 */
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "cli/commands.h"
#include "cli/data_folder.h"
#include "cli/through_instance.h"
#include "ini/atomic_file.h"
#include "profile/profile_io.h"
#include "profile/profile_store.h"

namespace mdx::cli {

namespace {

constexpr std::string_view kImportCommand = "import";

struct ImportOptions {
    std::string file;
    std::optional<std::filesystem::path> dataDir;
};

int runImport(const ImportOptions& options) {
    const std::optional<DataPaths> paths = openDataFolder(kImportCommand, options.dataDir);
    if (!paths) {
        return kExitFailure;
    }
    std::error_code error;
    const std::filesystem::path file = std::filesystem::absolute(options.file, error);
    // The tests run left to right and stop at the first failure. Checking for a regular file
    // before opening keeps the stream from blocking on a FIFO.
    if (error || !std::filesystem::is_regular_file(file, error) || !std::ifstream(file)) {
        return fail(kImportCommand, "cannot read " + file.string(), kExitFailure);
    }
    // Held from the read to the replacement: a concurrent edit is then never undone.
    std::optional<FolderLock> lock(std::in_place, paths->configPath());
    ProfileStore store(paths->configPath());
    store.loadAtStart();
    // The file was readable, so a refusal is about its content: bad input.
    if (Status imported = store.importProfile(file); !imported) {
        return fail(kImportCommand, imported.message(), kExitUsage);
    }
    // A refused import has returned by now, so refused content is never saved.
    if (Status saved = store.saveCurrentProfile(); !saved) {
        return fail(kImportCommand, saved.message(), kExitFailure);
    }
    std::cout << "Imported " << file.string() << " into profile " << store.currentConfig() << '\n';
    // The instance reads the files under the same lock.
    lock.reset();
    // No status comes back when there is no instance to tell; the profile is already saved, so
    // that counts as success.
    return throughRunningInstance(kImportCommand, {}).value_or(kExitOk);
}

}  // namespace

CommandRunner addImportCommand(CLI::App& app) {
    auto options = std::make_shared<ImportOptions>();
    CLI::App* command = app.add_subcommand(
        std::string(kImportCommand), "reads a profile file into the current profile and saves it");
    command->add_option("FILE", options->file, "the profile file to read")->required();
    addDataDirOption(*command, options->dataDir);
    return [options] { return runImport(*options); };
}

}  // namespace mdx::cli
