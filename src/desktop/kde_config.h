#pragma once

// KDE's own config files (kcminputrc, kdeglobals) where groups nest: "[Libinput][6392][4742][Name]"
// is one group named by the whole list. The INI store takes a section name only up to its
// first ']' and matches names ignoring case, while KDE tells "[KDE]" from "[kde]": these files
// are read and written here. Lines outside the group are kept as they are.
//
// A file that is there but cannot be read is never written: writing it would replace the
// user's other settings with the one group. Nothing waits on a FIFO or reads a device, and a
// symbolic link is only followed to a regular file of the session's user (the real user, or
// for root the owner of the config folder), so a write never lands anywhere else.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace mdx {

using KdeGroup = std::vector<std::string>;

// Fails when the file can be neither read nor written, naming it ("/home/u/.config/kdeglobals
// cannot be read: Permission denied"); ok when it can, and when it is missing (it is then
// created).
Status checkKdeConfig(const std::filesystem::path& file);

// The value of key in the group: nothing when the file, the group or the key is missing, an
// error when the file cannot be read.
Result<std::optional<std::string>> readKdeConfig(const std::filesystem::path& file,
                                                 const KdeGroup& group, std::string_view key);

// Sets key in the group, adding the group at the end of the file when it is missing. The file
// is replaced atomically; names and values holding a line break are refused.
Status writeKdeConfig(const std::filesystem::path& file, const KdeGroup& group,
                      std::string_view key, std::string_view value);

}  // namespace mdx
