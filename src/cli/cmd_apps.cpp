// apps: the application profiles: lists the rules, sets and removes them, turns the switching on
// and off, and asks the running instance which application it sees in front.

#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/data_folder.h"
#include "cli/running_instance.h"
#include "cli/through_instance.h"
#include "ini/atomic_file.h"
#include "profile/app_profiles.h"

namespace mdx::cli {

namespace {

constexpr std::string_view kAppsCommand = "apps";

// List is what a bare `apps` does; each other value is set by the subcommand registered for it
// through addAction.
enum class AppsAction { List, Set, Remove, On, Off, Active };

struct AppsOptions {
    AppsAction action = AppsAction::List;
    bool json = false;
    std::string id;
    // Kept as typed, so that edit can have parseAppProfile judge it and end with its message and
    // kExitUsage.
    std::string profile;
    std::optional<std::filesystem::path> dataDir;
};

int list(const std::filesystem::path& config, bool json) {
    const AppProfiles profiles = readAppProfiles(config);
    // Problems go to stderr and leave the status at kExitOk, so standard output carries only the
    // list, in either format.
    for (const std::string& problem : profiles.problems) {
        std::cerr << "mdx-gmouse " << kAppsCommand << ": " << problem << '\n';
    }
    if (json) {
        // The ordered type keeps keys as inserted, so "application" is printed before "profile"
        // and "enabled" before "rules".
        nlohmann::ordered_json rules = nlohmann::ordered_json::array();
        for (const AppRule& rule : profiles.rules) {
            rules.push_back({{"application", rule.id}, {"profile", rule.profile}});
        }
        const nlohmann::ordered_json out = {{"enabled", profiles.enabled}, {"rules", rules}};
        // An indent of -1 keeps the output on one line. The replace handler prints U+FFFD for
        // bytes that aren't UTF-8, where the default handler would throw.
        std::cout << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        return kExitOk;
    }
    // One rule gives "1 rule (profile, application):" before the rows; none gives "0 rules." and
    // no rows.
    std::cout << "Application profiles are " << (profiles.enabled ? "on" : "off") << "; "
              << profiles.rules.size() << (profiles.rules.size() == 1 ? " rule" : " rules")
              << (profiles.rules.empty() ? "." : " (profile, application):") << '\n';
    for (const AppRule& rule : profiles.rules) {
        std::cout << rule.profile << '\t' << rule.id << '\n';
    }
    return kExitOk;
}

int active() {
    std::optional<RunningInstance> instance = RunningInstance::find();
    if (!instance) {
        return fail(kAppsCommand, "no window or `mdx-gmouse run` is running", kExitNotRunning);
    }
    const Result<std::string> id = instance->activeApplication();
    if (!id) {
        return fail(kAppsCommand, id.message(), kExitFailure);
    }
    // An empty id is an answer and not a failure, so the status is kExitOk here as well.
    if (id->empty()) {
        std::cout << "The running instance knows of no application in front.\n";
    } else {
        std::cout << *id << '\n';
    }
    return kExitOk;
}

// The change, written under the folder's lock; the message to say, or the exit status.
struct Edited {
    int status = kExitOk;
    // Filled only on success. On failure fail() has been given the message already, and its return
    // value is the status.
    std::string said;
};

Edited edit(const std::filesystem::path& config, const AppsOptions& options) {
    // Held until edit returns, so the change is made and written under one lock.
    const FolderLock lock(config);
    switch (options.action) {
        case AppsAction::Set: {
            // Both arguments are checked before writeAppRule, so a bad one leaves the file as it
            // was.
            if (const Status valid = checkAppId(options.id); !valid) {
                return {fail(kAppsCommand, valid.message(), kExitUsage), {}};
            }
            const Result<int> profile = parseAppProfile(options.profile);
            if (!profile) {
                return {fail(kAppsCommand, profile.message(), kExitUsage), {}};
            }
            if (const Status written = writeAppRule(config, options.id, *profile); !written) {
                return {fail(kAppsCommand, written.message(), kExitFailure), {}};
            }
            return {kExitOk, "\"" + options.id + "\" now switches to profile " +
                                 std::to_string(*profile) + "."};
        }
        case AppsAction::Remove: {
            const Result<bool> removed = removeAppRule(config, options.id);
            if (!removed) {
                return {fail(kAppsCommand, removed.message(), kExitFailure), {}};
            }
            // Separate from the error above: the call worked but found no rule with this id, which
            // counts as a usage error.
            if (!*removed) {
                return {
                    fail(kAppsCommand, "there is no rule for \"" + options.id + "\"", kExitUsage),
                    {}};
            }
            return {kExitOk, "The rule for \"" + options.id + "\" is removed."};
        }
        // Only On and Off get here, because runApps handles Active and List itself. A new action
        // without a case of its own would be written as off.
        default: {
            const bool on = options.action == AppsAction::On;
            if (const Status written = writeAppProfilesEnabled(config, on); !written) {
                return {fail(kAppsCommand, written.message(), kExitFailure), {}};
            }
            return {kExitOk, std::string("Application profiles are ") + (on ? "on." : "off.")};
        }
    }
}

int runApps(const AppsOptions& options) {
    // Answered before the data folder is opened, as only the running instance can tell.
    if (options.action == AppsAction::Active) {
        return active();
    }
    const std::optional<DataPaths> paths = openDataFolder(kAppsCommand, options.dataDir);
    if (!paths) {
        return kExitFailure;
    }
    const std::filesystem::path config = paths->configPath();
    if (options.action == AppsAction::List) {
        return list(config, options.json);
    }
    // The lock taken in edit is released by the time this returns. That has to happen before the
    // running instance is told below, since it reads the files under the same lock.
    const Edited edited = edit(config, options);
    if (edited.status != kExitOk) {
        return edited.status;
    }
    std::cout << edited.said << '\n';
    InstanceRequest request;
    request.reloadedMessage = "The running instance follows the rules now.";
    // With no status from a running instance, the rules are still stored, so the command has
    // succeeded.
    return throughRunningInstance(kAppsCommand, request).value_or(kExitOk);
}

CLI::App* addAction(CLI::App& apps, AppsOptions& options, AppsAction action,
                    const std::string& name, const std::string& description) {
    CLI::App* command = apps.add_subcommand(name, description);
    // Lets options of `apps` follow the subcommand too, as in `apps on --data-dir DIR`.
    command->fallthrough();
    // Runs once this subcommand is parsed. It holds a reference to the options, so they must live
    // through the parsing.
    command->parse_complete_callback([&options, action] { options.action = action; });
    return command;
}

}  // namespace

CommandRunner addAppsCommand(CLI::App& app) {
    auto options = std::make_shared<AppsOptions>();
    AppsOptions& o = *options;
    CLI::App* apps = app.add_subcommand(
        std::string(kAppsCommand),
        "lists or edits the application profiles: the profile a program in front switches to");
    apps->add_flag("--json", o.json, "list as one JSON object");
    addDataDirOption(*apps, o.dataDir);
    // Zero is allowed so that plain `apps` lists; at most one keeps a command line to a single
    // action.
    apps->require_subcommand(0, 1);

    CLI::App* set = addAction(*apps, o, AppsAction::Set, "set",
                              "switches to profile N while application APP is in front");
    set->add_option("APP", o.id,
                    "the application id: its X11 class or instance, Wayland app_id or executable "
                    "name (any case)")
        ->required();
    set->add_option("N", o.profile, "the profile, 1-5")->required();
    addAction(*apps, o, AppsAction::Remove, "remove", "removes the rule of application APP")
        ->add_option("APP", o.id, "the application id")
        ->required();
    addAction(*apps, o, AppsAction::On, "on", "turns the switching on");
    addAction(*apps, o, AppsAction::Off, "off", "turns the switching off");
    addAction(*apps, o, AppsAction::Active, "active",
              "prints the application id the running instance sees in front (status 3 when none "
              "runs)");
    // The runner's copy of the shared pointer keeps the options alive after this function returns.
    // The parser writes into them through references, so the caller has to hold the runner until
    // parsing is over.
    return [options] { return runApps(*options); };
}

}  // namespace mdx::cli
