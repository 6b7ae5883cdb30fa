#pragma once

// The data folder: where config.ini and the macro files live, and where the skins are found.
// In order: the folder named with --data-dir; the program's own folder when it holds
// config.ini (a portable layout); otherwise the per-user folder $XDG_CONFIG_HOME/mdx-gmouse.
// The named and the per-user folder get the installed default files that they miss; a user's
// file is never replaced.

#include <filesystem>
#include <optional>
#include <vector>

#include "base/status.h"
#include "profile/ui_language.h"

namespace mdx {

struct DataDirSearch {
    std::optional<std::filesystem::path> explicitDir;  // --data-dir
    std::filesystem::path executableDir;
    std::filesystem::path userDir;  // $XDG_CONFIG_HOME/mdx-gmouse
    // Folders of default files, the first one holding config.ini counts: the installed data,
    // then, in the development build, the source tree's res/.
    std::vector<std::filesystem::path> defaultsDirs;
};

// The development build's main() names the source tree's res/ here, before any search.
void setDevelopmentDefaultsDir(std::filesystem::path dir);

// The search of this process: its executable, its environment and its installed data.
DataDirSearch processDataDirSearch(std::optional<std::filesystem::path> explicitDir);

class DataPaths {
  public:
    DataPaths() = default;
    DataPaths(std::filesystem::path dataDir, std::filesystem::path skinsDir);

    const std::filesystem::path& dataDir() const { return dataDir_; }
    std::filesystem::path configPath() const { return dataDir_ / "config.ini"; }
    const std::filesystem::path& skinsDir() const { return skinsDir_; }

    // The user macros of a language: "Macro_EN.dat" when uiLanguage is not 0, else "Macro_CN.dat".
    std::filesystem::path userMacroPath(UiLanguage uiLanguage) const;
    std::filesystem::path constMacroPath() const { return dataDir_ / "constMacro.dat"; }
    // The factory user macros of a language, in the skins folder.
    std::filesystem::path factoryMacroPath(UiLanguage uiLanguage) const;

  private:
    std::filesystem::path dataDir_;
    std::filesystem::path skinsDir_;
};

// The default files a data folder is filled with, those that exist in the defaults folder.
inline constexpr const char* kDefaultDataFiles[] = {"config.ini", "Macro_EN.dat", "Macro_CN.dat",
                                                    "constMacro.dat"};

// Finds the data folder, creating the per-user one and copying the missing default files.
// Fails when the folder cannot be read or created, or config.ini cannot be put into it.
Result<DataPaths> locateDataDir(const DataDirSearch& search);

}  // namespace mdx
