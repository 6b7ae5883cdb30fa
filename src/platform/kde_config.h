#pragma once

// KDE's own config files (kcminputrc, kdeglobals) where groups nest: "[Libinput][6392][4742][Name]"
// is one group named by the whole list. The INI store takes a section name only up to its
// first ']', so these groups are read and written here. Lines outside the group are kept as
// they are.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace mdx {

using KdeGroup = std::vector<std::string>;

// The value of key in the group, nothing when the file, the group or the key is missing.
std::optional<std::string> readKdeConfig(const std::filesystem::path& file, const KdeGroup& group,
                                         std::string_view key);

// Sets key in the group, adding the group at the end of the file when it is missing. The file
// is replaced atomically; names and values holding a line break are refused.
Status writeKdeConfig(const std::filesystem::path& file, const KdeGroup& group,
                      std::string_view key, std::string_view value);

}  // namespace mdx
