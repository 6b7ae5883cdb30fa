#pragma once

// The data folder of a command: --data-dir when given, else the usual search.

#include <optional>
#include <string_view>

#include "cli/args.h"
#include "platform/data_dir.h"
#include "session/mouse_connection.h"

namespace mdx::cli {

// Locates the data folder; on failure prints "mdx-gmouse <command>: <reason>" and returns
// nothing (the command then ends with kExitFailure).
std::optional<DataPaths> openDataFolder(std::string_view command, const Args& args);

// --profile N with N from lowest to highest into number (left empty without the option).
// On a malformed N prints why and returns false (the command then ends with kExitUsage).
bool readProfileOption(std::string_view command, const Args& args, int lowest, int highest,
                       std::optional<int>& number);

// The mouse a command talks to: --simulate and --report-log FILE.
MouseOptions mouseOptions(const Args& args);

// Prints "mdx-gmouse <command>: <message>" to standard error and returns exitCode.
int fail(std::string_view command, std::string_view message, int exitCode);

// Checks the parsed arguments: no parse error and exactly `positionals` positionals.
// On a problem prints it with a hint to --help and returns false.
bool checkUsage(std::string_view command, const Args& args, std::size_t positionals);

}  // namespace mdx::cli
