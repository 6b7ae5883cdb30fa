#pragma once

// The apply command's work, for the commands that end with an apply (set --apply).

#include <filesystem>
#include <optional>
#include <string_view>

#include "session/mouse_connection.h"

namespace mdx::cli {

constexpr std::string_view kApplyCommand = "apply";

struct ApplyOptions {
    std::optional<int> profile;
    MouseOptions mouse;
    std::optional<std::filesystem::path> dataDir;
    // The command the user typed, which its messages start with: "mdx-gmouse set: ...".
    std::string_view command = kApplyCommand;
};

// Applies the current profile (or profile N, made current); returns the exit status.
int runApply(const ApplyOptions& options);

}  // namespace mdx::cli
