#pragma once

// Messages about the program's own files, in the interface language (0 Chinese, otherwise
// English).

#include <filesystem>
#include <string>

#include "profile/ui_language.h"

namespace mdx {

// A layout or macro file the program needs is missing; names the file so the user can restore it.
std::string missingFileMessage(const std::filesystem::path& file, UiLanguage uiLanguage);

// A file of the user's exists but cannot be read (why: "is a folder, not a file", in English);
// says that nothing is written over it.
std::string unreadableFileMessage(const std::filesystem::path& file, const std::string& why,
                                  UiLanguage uiLanguage);

}  // namespace mdx
