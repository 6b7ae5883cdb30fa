#include <iostream>
#include <optional>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/data_folder.h"
#include "profile/profile_io.h"
#include "session/session.h"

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
    Session session(mouseOptions(args), *paths);
    if (const Status opened = session.openMouse(); !opened) {
        return fail(kCommand, opened.message(), kExitFailure);
    }
    session.loadSettings();
    if (const Status restored = session.restoreDefaults(); !restored) {
        return fail(kCommand, restored.message(), kExitFailure);
    }
    std::cout << "Restored the factory settings of profiles 1-" << kUserProfileCount
              << " and the user macros; profile " << session.profiles().currentConfig()
              << (session.hasMouse() ? " is applied\n" : " is current (no mouse to send it to)\n");
    return kExitOk;
}

}  // namespace mdx::cli
