#include <iostream>
#include <optional>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/data_folder.h"
#include "profile/profile_io.h"
#include "session/session.h"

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
    Session session(mouseOptions(args), *paths);
    session.loadSettings();
    if (selected) {
        session.profiles().selectProfile(*selected);
    }
    if (const Status opened = session.openMouse(); !opened) {
        return fail(kCommand, opened.message(), kExitFailure);
    }
    if (!session.hasMouse()) {
        std::cerr << noMouseMessage(session.mouseProblem(), kCommand,
                                    session.profiles().uiLanguage())
                  << '\n';
        return kExitNoMouse;
    }
    if (const Status stored = session.apply(); !stored) {
        return fail(kCommand, "the profile was sent but not stored: " + stored.message(),
                    kExitFailure);
    }
    return kExitOk;
}

}  // namespace mdx::cli
