#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli/check_report.h"
#include "cli/check_system.h"
#include "cli/commands.h"
#include "cli/data_folder.h"

namespace mdx::cli {

namespace {

constexpr std::string_view kCheckCommand = "check";

struct CheckOptions {
    bool json = false;
    std::optional<std::filesystem::path> dataDir;
};

// check [--json] [--data-dir DIR]: what a new user needs to know, a verdict a line.
int runCheck(const CheckOptions& options) {
    CheckSystem system = linuxCheckSystem();
    const CheckReport report =
        judgeCheckFacts(gatherCheckFacts(system, processDataDirSearch(options.dataDir)));
    if (options.json) {
        // Paths need not be UTF-8; such bytes print as U+FFFD rather than end the program.
        std::cout << checkReportJson(report).dump(-1, ' ', false,
                                                  nlohmann::json::error_handler_t::replace)
                  << '\n';
    } else {
        printCheckReport(report, std::cout);
    }
    return report.exitCode;
}

}  // namespace

CommandRunner addCheckCommand(CLI::App& app) {
    auto options = std::make_shared<CheckOptions>();
    CLI::App* command = app.add_subcommand(
        std::string(kCheckCommand), "tells whether the mouse can be used and what to fix if not");
    command->add_flag("--json", options->json, "as one JSON object");
    addDataDirOption(*command, options->dataDir);
    return [options] { return runCheck(*options); };
}

}  // namespace mdx::cli
