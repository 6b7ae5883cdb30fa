#pragma once

// The shared notifier, and a scratch skins folder for layout files.

#include <filesystem>
#include <string>
#include <string_view>

#include "source_paths.h"
#include "support/recording_notifier.h"
#include "support/temp_dir.h"

namespace mdx::skin::test {

using mdx::test::RecordingNotifier;

// A skins folder with both language folders.
class ScratchSkins {
  public:
    ScratchSkins() {
        std::filesystem::create_directories(dir_ / "INI_EN");
        std::filesystem::create_directories(dir_ / "INI_CN");
    }

    const std::filesystem::path& path() const { return dir_.path(); }

    std::filesystem::path write(std::string_view name, std::string_view text) const {
        const auto file = dir_ / name;
        mdx::test::writeFile(file, text);
        return file;
    }

  private:
    mdx::test::TempDir dir_;
};

// The skin set delivered with the program.
inline std::filesystem::path deliveredSkins() {
    return std::filesystem::path(MDX_SOURCE_DIR) / "res" / "skins";
}

}  // namespace mdx::skin::test
