#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/apply_command.h"
#include "cli/commands.h"
#include "cli/data_folder.h"
#include "cli/through_instance.h"
#include "ini/atomic_file.h"
#include "profile/profile_io.h"
#include "session/apply_profile.h"
#include "session/session.h"

namespace mdx::cli {

namespace {

// Without a mouse the profile is still stored and set on the desktop: first the prompt (or why
// the mouse that is there cannot be used), after the apply what it did.
void reportNoMouse(const Session& session, std::string_view command) {
    std::cerr << noMouseMessage(session.mouseProblem(), command, session.profiles().uiLanguage())
              << '\n';
}

int reportStoredWithoutMouse(const Session& session, std::string_view command) {
    // What the desktop refused was said during the apply.
    return fail(command,
                storedWithoutMouseMessage(session.profiles().currentConfig(), session.desktopSet()),
                kExitNoMouse);
}

}  // namespace

// apply [--profile N] [--simulate] [--report-log FILE] [--data-dir DIR]: sends the current
// profile (or profile N, selected as its button would) to the mouse and the desktop, and stores
// it as the applied and current one.
int runApply(const ApplyOptions& args) {
    const std::optional<int> selected = args.profile;
    const std::optional<DataPaths> paths = openDataFolder(args.command, args.dataDir);
    if (!paths) {
        return kExitFailure;
    }
    // From the read to the last write: an edit by another program waits rather than being
    // overwritten with what was read before it. Writes that cannot lock say why.
    const FolderLock lock(paths->configPath());
    Session session(args.mouse, *paths);
    session.loadSettings();
    if (selected) {
        session.profiles().selectProfile(*selected);
    }
    std::vector<ini::Write> storedFirst;
    if (args.dpiLevel) {
        session.profiles().profile().update([&](MouseProfile& p) { p.dpiLevel = *args.dpiLevel; });
        storedFirst.push_back(dpiLevelWrite(session.profiles().currentConfig(), *args.dpiLevel));
    }
    if (const Status opened = session.openMouse(); !opened) {
        return fail(args.command, opened.message(), kExitFailure);
    }
    if (!session.hasMouse()) {
        reportNoMouse(session, args.command);
    }
    if (const Status stored = session.apply(ChangeSource::Window, storedFirst); !stored) {
        return fail(args.command, stored.message(), kExitFailure);
    }
    if (const Status logged = session.reportLogStatus(); !logged) {
        return fail(args.command, logged.message(), kExitFailure);
    }
    return session.hasMouse() ? kExitOk : reportStoredWithoutMouse(session, args.command);
}

namespace {

// A running instance owns the mouse: it applies, and this process sends nothing.
int runApplyCommand(const ApplyOptions& args) {
    if (const std::optional<int> status =
            throughRunningInstance(args.command, {.applyProfile = args.profile.value_or(0)})) {
        return *status;
    }
    return runApply(args);
}

}  // namespace

CommandRunner addApplyCommand(CLI::App& app) {
    auto options = std::make_shared<ApplyOptions>();
    CLI::App* command =
        app.add_subcommand(std::string(kApplyCommand),
                           "sends a profile to the mouse and the desktop and makes it current");
    addProfileOption(*command, options->profile, 1, kUserProfileCount);
    addMouseOptions(*command, options->mouse);
    addDataDirOption(*command, options->dataDir);
    return [options] { return runApplyCommand(*options); };
}

}  // namespace mdx::cli
