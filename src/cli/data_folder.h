#pragma once

// The data folder of a command: --data-dir when given, else the usual search.

#include <filesystem>
#include <optional>
#include <string_view>

#include "profile/data_dir.h"
#include "session/mouse_connection.h"

namespace mdx::cli {

// Locates the data folder; on failure prints "mdx-gmouse <command>: <reason>" and returns
// nothing (the command then ends with kExitFailure).
std::optional<DataPaths> openDataFolder(std::string_view command,
                                        const std::optional<std::filesystem::path>& dataDir);

// Prints "mdx-gmouse <command>: <message>" to standard error and returns exitCode.
int fail(std::string_view command, std::string_view message, int exitCode);

}  // namespace mdx::cli
