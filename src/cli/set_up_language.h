#pragma once

// The interface language of the user's set-up, for a command that works on a file given by name
// and so opens no data folder.

#include <filesystem>
#include <optional>

#include "profile/ui_language.h"

namespace mdx::cli {

// "VER_SEL" of the config.ini the data folder search finds (--data-dir, a portable copy, the
// per-user folder, else the installed defaults a new folder would get); Chinese without any.
// Creates and copies nothing.
UiLanguage setUpLanguage(const std::optional<std::filesystem::path>& dataDir);

}  // namespace mdx::cli
