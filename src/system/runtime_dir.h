#pragma once

#include <filesystem>

#include "base/status.h"

namespace mdx {

// The per-user folder for the program's sockets and lock: $XDG_RUNTIME_DIR/mdx-gmouse when that
// variable names an absolute folder, otherwise mdx-gmouse-runtime in the user's cache folder.
// Not a shared folder such as /tmp: another user could create the name there first and so keep
// the program from starting. The folder is created with mode 0700; an existing one must be a
// real folder (not a link) owned by the user, and loses any access for group and others.
// Anything else is refused, because another user could then reach or replace the sockets inside.
Result<std::filesystem::path> runtimeDir();

// Where runtimeDir() puts the folder, without making or changing it.
Result<std::filesystem::path> runtimeDirLocation();

// Why runtimeDir() would refuse dir, or have to take access from group and others, as it is
// now (for the check command, which reports and does not repair); ok when missing or private.
Status privateDirProblem(const std::filesystem::path& dir);

// $XDG_CACHE_HOME when absolute, otherwise ~/.cache (home from $HOME or the password
// database); created with mode 0700 when missing.
Result<std::filesystem::path> userCacheDir();

// The same check and creation for a given folder (for tests and for runtimeDir itself).
Status ensurePrivateDir(const std::filesystem::path& dir);

}  // namespace mdx
