#pragma once

#include <span>
#include <string_view>

namespace mdx::cli {

// One subcommand of mdx-gmouse; args are the words after its name. Returns the exit status.
using CommandFunction = int (*)(std::span<const std::string_view> args);

struct Command {
    std::string_view name;
    std::string_view synopsis;
    CommandFunction run;
};

int runShow(std::span<const std::string_view> args);
int runExport(std::span<const std::string_view> args);
int runImport(std::span<const std::string_view> args);
int runDefaults(std::span<const std::string_view> args);
int runApply(std::span<const std::string_view> args);
int runSim(std::span<const std::string_view> args);
int runMacros(std::span<const std::string_view> args);
int runResident(std::span<const std::string_view> args);
int runCheck(std::span<const std::string_view> args);

// The table of subcommands, in the order --help lists them.
std::span<const Command> commands();

// Runs the command line; argv[1] names the subcommand. Returns the exit status.
int runCommandLine(int argc, char** argv);

}  // namespace mdx::cli
