#pragma once

// The commands that change files or the mouse while a resident instance (the window or
// `mdx-gmouse run`) runs: they write the files as without one, then ask the instance to read
// them again, and leave the mouse to the instance, so the instance never sends or saves an older
// profile over the change.

#include <optional>
#include <string_view>

namespace mdx::cli {

// What the running instance is asked after the files were written.
struct InstanceRequest {
    bool reload = true;
    // Said when the instance has read the files and nothing is applied.
    std::string_view readMessage = "The running instance has read the change.";
    // Then apply this profile (0: the instance's current one); nothing: no apply.
    std::optional<int> applyProfile;
};

// Hands the request to the running instance and says what it did (or why not). Returns the exit
// status, or nothing when no instance runs (or it ended meanwhile): the command then goes on as
// without one.
std::optional<int> throughRunningInstance(std::string_view command, const InstanceRequest& request);

}  // namespace mdx::cli
