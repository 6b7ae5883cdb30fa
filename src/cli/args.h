#pragma once

// The options that several commands share, declared on a CLI11 subcommand, and the exit
// statuses of the command line.

#include <CLI/CLI.hpp>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "session/mouse_connection.h"

namespace mdx::cli {

// Exit statuses of the command line.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // the command could not do its job (file unreadable, unwritable)
constexpr int kExitNoMouse = 2;  // no mouse found
constexpr int kExitNotRunning = 3;  // status: no window or `run` is running
constexpr int kExitUsage = 64;      // bad input: the command line, a value, a file's content, JSON

// Runs a command with the values its parser filled in; returns the exit status.
using CommandRunner = std::function<int()>;

// --data-dir DIR.
void addDataDirOption(CLI::App& command, std::optional<std::filesystem::path>& dataDir);

// --profile N with N from lowest to highest.
void addProfileOption(CLI::App& command, std::optional<int>& number, int lowest, int highest);

// --simulate and --report-log FILE.
void addMouseOptions(CLI::App& command, MouseOptions& options);

}  // namespace mdx::cli
