#pragma once

// A notifier that remembers what it was asked, and a scratch skins folder for layout files.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/notifier.h"
#include "source_paths.h"

namespace mdx::skin::test {

class RecordingNotifier final : public Notifier {
  public:
    void showMessage(std::string_view text) override { messages.emplace_back(text); }
    void requestRepaint() override {}
    void requestExit() override { ++exitRequests; }

    std::vector<std::string> messages;
    int exitRequests = 0;
};

class ScratchSkins {
  public:
    ScratchSkins() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mdx-skin-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
        std::filesystem::create_directories(path_ / "INI_EN");
        std::filesystem::create_directories(path_ / "INI_CN");
    }
    ~ScratchSkins() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchSkins(const ScratchSkins&) = delete;
    ScratchSkins& operator=(const ScratchSkins&) = delete;

    const std::filesystem::path& path() const { return path_; }

    std::filesystem::path write(std::string_view name, std::string_view text) const {
        const auto file = path_ / name;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        return file;
    }

  private:
    std::filesystem::path path_;
};

// The skin set delivered with the program.
inline std::filesystem::path deliveredSkins() {
    return std::filesystem::path(MDX_SOURCE_DIR) / "res" / "skins";
}

}  // namespace mdx::skin::test
