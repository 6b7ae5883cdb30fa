/*
 * Walks the data folder search in order of preference and reads the interface language from the
 * first folder that holds a config.ini.
 */
#include "cli/set_up_language.h"

#include <system_error>
#include <vector>

#include "profile/data_dir.h"
#include "profile/init_settings.h"

namespace mdx::cli {

namespace fs = std::filesystem;

UiLanguage setUpLanguage(const std::optional<fs::path>& dataDir) {
    const DataDirSearch search = processDataDirSearch(dataDir);
    std::vector<fs::path> folders;
    // An explicit folder replaces both the program's and the user's folder; the defaults still
    // follow when it has no config.ini.
    if (search.explicitDir) {
        folders.push_back(*search.explicitDir);
    } else {
        folders.push_back(search.executableDir);
        folders.push_back(search.userDir);
    }
    folders.insert(folders.end(), search.defaultsDirs.begin(), search.defaultsDirs.end());
    for (const fs::path& folder : folders) {
        std::error_code error;
        if (!folder.empty() && fs::is_regular_file(folder / "config.ini", error)) {
            return readUiLanguage(folder / "config.ini");
        }
    }
    return UiLanguage::chinese();
}

}  // namespace mdx::cli
