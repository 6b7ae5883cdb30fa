#pragma once

// The subcommands of mdx-gmouse, declared on one CLI11 parser: each add*Command declares its
// subcommand with its options and returns what runs it once the parser filled them in.

#include <CLI/CLI.hpp>
#include <memory>
#include <utility>
#include <vector>

#include "cli/args.h"

namespace mdx::cli {

CommandRunner addShowCommand(CLI::App& app);
CommandRunner addSetCommand(CLI::App& app);
CommandRunner addExportCommand(CLI::App& app);
CommandRunner addImportCommand(CLI::App& app);
CommandRunner addDefaultsCommand(CLI::App& app);
CommandRunner addApplyCommand(CLI::App& app);
CommandRunner addDpiStageCommand(CLI::App& app);
CommandRunner addStatusCommand(CLI::App& app);
CommandRunner addFunctionsCommand(CLI::App& app);
CommandRunner addLanguageCommand(CLI::App& app);
CommandRunner addSimCommand(CLI::App& app);
CommandRunner addMacrosCommand(CLI::App& app);
CommandRunner addResidentCommand(CLI::App& app);
CommandRunner addCheckCommand(CLI::App& app);
CommandRunner addQuitCommand(CLI::App& app);
CommandRunner addAppsCommand(CLI::App& app);

// The whole command line: the parser and, for each subcommand, what runs it.
struct CommandLine {
    std::unique_ptr<CLI::App> app;
    std::vector<std::pair<CLI::App*, CommandRunner>> runners;
};
CommandLine buildCommandLine();

// Every subcommand of command, parsed or not, in the order they were added.
std::vector<CLI::App*> allSubcommands(CLI::App& command);

// Runs the command line; argv[1] names the subcommand. Returns the exit status.
int runCommandLine(int argc, char** argv);

}  // namespace mdx::cli
