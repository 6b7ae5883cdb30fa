#include <iostream>
#include <optional>
#include <string>

#include "cli/check_report.h"
#include "cli/check_system.h"
#include "cli/commands.h"
#include "cli/data_folder.h"

namespace mdx::cli {

int runCheck(std::span<const std::string_view> words) {
    const Args args(words, {"--json"}, {"--data-dir"});
    if (!checkUsage("check", args, 0)) {
        return kExitUsage;
    }
    std::optional<std::filesystem::path> explicitDir;
    if (std::optional<std::string> dir = args.value("--data-dir")) {
        explicitDir = *dir;
    }
    CheckSystem system = linuxCheckSystem();
    const CheckReport report =
        judgeCheckFacts(gatherCheckFacts(system, processDataDirSearch(explicitDir)));
    if (args.has("--json")) {
        // Paths need not be UTF-8; such bytes print as U+FFFD rather than end the program.
        std::cout << checkReportJson(report).dump(-1, ' ', false,
                                                  nlohmann::json::error_handler_t::replace)
                  << '\n';
    } else {
        printCheckReport(report, std::cout);
    }
    return report.exitCode;
}

}  // namespace mdx::cli
