/*
 * Builds one CLI11 parser from the table of add functions, keeps beside each top-level subcommand
 * the runner its add function returned, and runs the one that the parser matched. The parser has
 * to outlive the runners' use, so both travel together in one CommandLine. Parsing fills the
 * options first and only then is a runner called. A parse error is reported with the deepest
 * subcommand reached, so the help hint leads to the right page.
 */
#include "cli/commands.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <string>

namespace mdx::cli {

namespace {

constexpr std::array kAdders{
    addShowCommand,      addSetCommand,      addExportCommand,   addImportCommand,
    addDefaultsCommand,  addApplyCommand,    addDpiStageCommand, addStatusCommand,
    addFunctionsCommand, addLanguageCommand, addSimCommand,      addMacrosCommand,
    addResidentCommand,  addCheckCommand,    addQuitCommand,     addAppsCommand,
};

// The innermost subcommand the parser reached, for error messages.
const CLI::App* innermostCommand(const CLI::App& app) {
    // Called without a filter, get_subcommands lists only the subcommands that were parsed, so the
    // walk follows the typed words downwards and stays at app when none matched.
    const CLI::App* reached = &app;
    for (auto subcommands = app.get_subcommands(); !subcommands.empty();
         subcommands = reached->get_subcommands()) {
        reached = subcommands.front();
    }
    return reached;
}

// Climbs from command to app and puts each parent's name in front: a command B nested in A gives
// "A B". The name of app itself is left out, and command equal to app gives an empty text.
std::string commandPath(const CLI::App& app, const CLI::App& command) {
    std::string path;
    for (const CLI::App* at = &command; at != &app && at != nullptr; at = at->get_parent()) {
        path = at->get_name() + (path.empty() ? "" : " " + path);
    }
    return path;
}

}  // namespace

std::vector<CLI::App*> allSubcommands(CLI::App& command) {
    // With a filter CLI11 looks at every declared subcommand; without one it would return just the
    // parsed ones, and before parsing that list is empty.
    return command.get_subcommands([](CLI::App*) { return true; });
}

CommandLine buildCommandLine() {
    CommandLine line;
    line.app = std::make_unique<CLI::App>(
        "Configures the MIRODEX USB gaming mouse (18f8:1286).\n\n"
        "Without a command the window runs:\n"
        "  mdx-gmouse [--simulate] [--report-log FILE] [--data-dir DIR] [--hidden]\n"
        "  mdx-gmouse --screenshot DIR [--data-dir DIR]   writes every page as PNG",
        "mdx-gmouse");
    line.app->set_version_flag("--version", std::string("mdx-gmouse ") + MDX_VERSION);
    // Zero is allowed so that a line without a subcommand gets as far as the help text at the end
    // of runCommandLine.
    line.app->require_subcommand(0, 1);
    for (const auto add : kAdders) {
        CommandRunner runner = add(*line.app);
        // The subcommand just declared is the last in the list, so back() pairs it with its
        // runner. This holds as long as an add function declares exactly one subcommand directly
        // on the parser.
        line.runners.emplace_back(allSubcommands(*line.app).back(), std::move(runner));
    }
    return line;
}

int runCommandLine(int argc, char** argv) {
    CommandLine line = buildCommandLine();
    CLI::App& app = *line.app;
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty() || words.front() == "help") {
        std::cout << app.help();
        return kExitOk;
    }
    // CLI11 takes the words of a vector from its back, so the first word typed has to stand last.
    std::reverse(words.begin(), words.end());
    try {
        app.parse(words);
    } catch (const CLI::Success& done) {
        // --help and --version print to standard output and end well.
        app.exit(done, std::cout, std::cerr);
        return kExitOk;
    } catch (const CLI::ParseError& error) {
        const CLI::App* reached = innermostCommand(app);
        std::string prefix = "mdx-gmouse";
        std::string helpHint = "mdx-gmouse --help";
        if (reached != &app) {
            prefix += " " + commandPath(app, *reached);
            helpHint = "mdx-gmouse " + commandPath(app, *reached) + " --help";
        }
        std::cerr << prefix << ": " << error.what() << " (see " << helpHint << ")\n";
        return kExitUsage;
    }
    for (const auto& [command, run] : line.runners) {
        if (command->parsed()) {
            return run();
        }
    }
    std::cout << app.help();
    return kExitOk;
}

}  // namespace mdx::cli
