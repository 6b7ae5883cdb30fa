/*
 * Turns a failed search for the data folder into a message on standard error and an empty result,
 * so a command has only to test the optional and end.
 */
#include "cli/data_folder.h"

#include <iostream>

#include "cli/args.h"

namespace mdx::cli {

// Handing back exitCode lets a command report and end in one statement.
int fail(std::string_view command, std::string_view message, int exitCode) {
    std::cerr << "mdx-gmouse " << command << ": " << message << '\n';
    return exitCode;
}

std::optional<DataPaths> openDataFolder(std::string_view command,
                                        const std::optional<std::filesystem::path>& dataDir) {
    Result<DataPaths> located = locateDataDir(processDataDirSearch(dataDir));
    if (!located) {
        fail(command, located.message(), kExitFailure);
        return std::nullopt;
    }
    return std::move(located).value();
}

}  // namespace mdx::cli
