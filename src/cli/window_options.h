#pragma once

// The options of the window (the words after the program name when no subcommand is given).

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"

namespace mdx::cli {

struct WindowArguments {
    bool hidden = false;    // start in the tray (the autostart entry)
    bool simulate = false;  // the simulated mouse instead of the real one
    std::optional<std::filesystem::path> reportLog;
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> screenshotDir;
};

// Fails, saying why, on an unknown or incomplete option.
Result<WindowArguments> parseWindowArguments(std::span<const std::string_view> args);

}  // namespace mdx::cli
