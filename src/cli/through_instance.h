#pragma once

// The commands that change files or the mouse while a resident instance (the window or
// `mdx-gmouse run`) runs: they write the files as without one and leave the mouse to the
// instance, which reads them again and applies what they hold, so it never sends or saves an
// older profile over the change.

#include <optional>
#include <string_view>

namespace mdx::cli {

// What the running instance is asked after the files were written.
struct InstanceRequest {
    // Nothing: read the files again (Reload), which applies the stored current profile. A
    // number: read and apply that profile (ApplyProfile), 0 for the instance's current one.
    std::optional<int> applyProfile;
    // Said after a Reload.
    std::string_view reloadedMessage = "The running instance has read the change.";
};

// Hands the request to the running instance and says what it did (or why not). Returns the exit
// status, or nothing when no instance runs (or it ended meanwhile): the command then goes on as
// without one.
std::optional<int> throughRunningInstance(std::string_view command, const InstanceRequest& request);

}  // namespace mdx::cli
