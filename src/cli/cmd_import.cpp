#include <filesystem>
#include <fstream>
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
constexpr std::string_view kCommand = "import";
}

int runImport(std::span<const std::string_view> words) {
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
    if (error || !std::filesystem::is_regular_file(file, error) || !std::ifstream(file)) {
        return fail(kCommand, "cannot read " + file.string(), kExitFailure);
    }
    ProfileStore store(paths->configPath());
    store.loadAtStart();
    if (Status imported = store.importProfile(file); !imported) {
        return fail(kCommand, imported.message(), kExitFailure);
    }
    if (Status saved = store.saveCurrentProfile(); !saved) {
        return fail(kCommand, saved.message(), kExitFailure);
    }
    std::cout << "Imported " << file.string() << " into profile " << store.currentConfig() << '\n';
    return kExitOk;
}

}  // namespace mdx::cli
