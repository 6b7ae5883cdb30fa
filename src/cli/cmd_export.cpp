#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/data_folder.h"
#include "profile/profile_io.h"
#include "profile/profile_store.h"

namespace mdx::cli {

namespace {
constexpr std::string_view kCommand = "export";
}

int runExport(std::span<const std::string_view> words) {
    const Args args(words, {}, {"--data-dir"});
    if (!checkUsage(kCommand, args, 1)) {
        return kExitUsage;
    }
    const std::optional<DataPaths> paths = openDataFolder(kCommand, args);
    if (!paths) {
        return kExitFailure;
    }
    std::error_code error;
    const std::filesystem::path file = std::filesystem::absolute(args.positionals()[0], error);
    if (error) {
        return fail(kCommand, args.positionals()[0] + ": " + error.message(), kExitFailure);
    }
    ProfileStore store(paths->configPath());
    store.loadAtStart();
    if (Status saved = store.exportProfile(file); !saved) {
        return fail(kCommand, saved.message(), kExitFailure);
    }
    std::cout << "Exported profile " << store.currentConfig() << " to " << file.string()
              << " (section \"" << configSection(kTransferConfig) << "\")\n";
    return kExitOk;
}

}  // namespace mdx::cli
