#include <iostream>
#include <optional>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/data_folder.h"
#include "profile/profile_io.h"
#include "profile/profile_store.h"

namespace mdx::cli {

namespace {
constexpr std::string_view kCommand = "defaults";
}

int runDefaults(std::span<const std::string_view> words) {
    const Args args(words, {}, {"--data-dir"});
    if (!checkUsage(kCommand, args, 0)) {
        return kExitUsage;
    }
    const std::optional<DataPaths> paths = openDataFolder(kCommand, args);
    if (!paths) {
        return kExitFailure;
    }
    ProfileStore store(paths->configPath());
    store.loadAtStart();
    if (Status restored = store.restoreDefaultProfiles(); !restored) {
        return fail(kCommand,
                    "cannot write " + paths->configPath().string() + ": " + restored.message(),
                    kExitFailure);
    }
    std::cout << "Restored the factory settings of profiles 1-" << kUserProfileCount << "; profile "
              << store.currentConfig() << " is current\n";
    return kExitOk;
}

}  // namespace mdx::cli
