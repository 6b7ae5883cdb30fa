// status [--json]: the running instance's state as its bus service shows it.

#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/commands.h"
#include "cli/data_folder.h"
#include "cli/running_instance.h"

namespace mdx::cli {

namespace {

constexpr std::string_view kStatusCommand = "status";

struct StatusOptions {
    bool json = false;
};

// Gives both output forms the same word; a language that is not English counts as "cn".
std::string languageWord(UiLanguage language) {
    return language.isEnglish() ? "en" : "cn";
}

// Finds the running instance, asks it for its state and prints that. Three results are kept apart:
// no instance, an instance that does not answer, and a state that was read.
int runStatus(const StatusOptions& options) {
    std::optional<RunningInstance> instance = RunningInstance::find();
    if (!instance) {
        // This answer goes to standard output in both forms, so a script with --json gets an
        // object to parse here too, and its "running" field can be tested before the others are
        // read.
        std::cout << (options.json ? R"({"running":false})"
                                   : "No window or `mdx-gmouse run` of yours is running.")
                  << '\n';
        return kExitNotRunning;
    }
    const Result<ResidentState> read = instance->state();
    // The instance was found but its state could not be read, for example because it ended in
    // between. That is a failure, not kExitNotRunning.
    if (!read) {
        return fail(kStatusCommand, "the running instance did not answer: " + read.message(),
                    kExitFailure);
    }
    const ResidentState& state = read.value();
    if (options.json) {
        // The ordered type prints the keys as they are listed here; the plain nlohmann type would
        // sort them by name.
        const nlohmann::ordered_json json = {{"running", true},
                                             {"currentProfile", state.currentProfile},
                                             {"dpiStage", state.dpiStage},
                                             {"dpi", state.dpi},
                                             {"connected", state.connected},
                                             {"language", languageWord(state.language)}};
        std::cout << json.dump() << '\n';
        return kExitOk;
    }
    std::cout << "Current profile: " << state.currentProfile << '\n'
              << "DPI stage: " << state.dpiStage << " (" << state.dpi << " DPI)\n"
              << "Mouse: " << (state.connected ? "connected" : "not connected") << '\n'
              << "Interface language: " << languageWord(state.language) << '\n';
    return kExitOk;
}

}  // namespace

CommandRunner addStatusCommand(CLI::App& app) {
    // Shared with the returned runner, because the parser sets the flag after this function has
    // ended.
    auto options = std::make_shared<StatusOptions>();
    CLI::App* command =
        app.add_subcommand(std::string(kStatusCommand),
                           "prints the state of the running window or run (status 3: none runs)");
    command->add_flag("--json", options->json, "print one JSON object");
    return [options] { return runStatus(*options); };
}

}  // namespace mdx::cli
