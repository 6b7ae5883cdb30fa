#pragma once

// Messages about the program's own files, in the interface language (0 Chinese, otherwise
// English).

#include <filesystem>
#include <string>

namespace mdx {

// A layout or macro file the program needs is missing; names the file so the user can restore it.
std::string missingFileMessage(const std::filesystem::path& file, int uiLanguage);

}  // namespace mdx
