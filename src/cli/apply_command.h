#pragma once

// The apply command's work, for the commands that end with an apply (set --apply).

#include <filesystem>
#include <optional>

#include "session/mouse_connection.h"

namespace mdx::cli {

struct ApplyOptions {
    std::optional<int> profile;
    MouseOptions mouse;
    std::optional<std::filesystem::path> dataDir;
};

// Applies the current profile (or profile N, made current); returns the exit status.
int runApply(const ApplyOptions& options);

}  // namespace mdx::cli
