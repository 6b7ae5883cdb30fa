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
    // dpi-stage: the profile's DPI stage (0-3) is set to this one and stored with the apply. The
    // caller found it on and holds the folder's lock across its check and the apply.
    std::optional<int> dpiLevel;
};

// Applies the current profile (or profile N, made current); returns the exit status.
int runApply(const ApplyOptions& options);

}  // namespace mdx::cli
