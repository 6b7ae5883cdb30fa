#include "cli/data_folder.h"

#include <iostream>
#include <string>

namespace mdx::cli {

int fail(std::string_view command, std::string_view message, int exitCode) {
    std::cerr << "mdx-gmouse " << command << ": " << message << '\n';
    return exitCode;
}

bool checkUsage(std::string_view command, const Args& args, std::size_t positionals) {
    std::string problem = args.error();
    if (problem.empty() && args.positionals().size() > positionals) {
        problem = "unexpected argument '" + args.positionals()[positionals] + "'";
    } else if (problem.empty() && args.positionals().size() < positionals) {
        problem = "missing FILE";
    }
    if (problem.empty()) {
        return true;
    }
    fail(command, problem + " (see mdx-gmouse --help)", kExitUsage);
    return false;
}

std::optional<DataPaths> openDataFolder(std::string_view command, const Args& args) {
    std::optional<std::filesystem::path> explicitDir;
    if (std::optional<std::string> dir = args.value("--data-dir")) {
        explicitDir = *dir;
    }
    Result<DataPaths> located = locateDataDir(processDataDirSearch(explicitDir));
    if (!located) {
        fail(command, located.message(), kExitFailure);
        return std::nullopt;
    }
    return std::move(located).value();
}

MouseOptions mouseOptions(const Args& args) {
    MouseOptions options;
    options.simulate = args.has("--simulate");
    if (std::optional<std::string> log = args.value("--report-log")) {
        options.reportLog = std::move(*log);
    }
    return options;
}

bool readProfileOption(std::string_view command, const Args& args, int lowest, int highest,
                       std::optional<int>& number) {
    const std::optional<std::string> text = args.value("--profile");
    if (!text) {
        return true;
    }
    number = parseNumber(*text, lowest, highest);
    if (!number) {
        fail(command,
             "--profile takes a profile number " + std::to_string(lowest) + "-" +
                 std::to_string(highest) + ", not '" + *text + "'",
             kExitUsage);
    }
    return number.has_value();
}

}  // namespace mdx::cli
