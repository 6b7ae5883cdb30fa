/*
 * Adds the options that several subcommands share, binding each to a caller's variable that CLI11
 * fills while parsing, so those variables must outlive the parse.
 */
#include "cli/args.h"

#include <string>

namespace mdx::cli {

void addDataDirOption(CLI::App& command, std::optional<std::filesystem::path>& dataDir) {
    command.add_option("--data-dir", dataDir, "the data folder (config.ini, macro files)")
        ->type_name("DIR");
}

void addProfileOption(CLI::App& command, std::optional<int>& number, int lowest, int highest) {
    command
        .add_option("--profile", number,
                    "profile number " + std::to_string(lowest) + "-" + std::to_string(highest) +
                        " (default: the current profile)")
        ->type_name("N")
        ->check(CLI::Range(lowest, highest));
}

void addMouseOptions(CLI::App& command, MouseOptions& options) {
    command.add_flag("--simulate", options.simulate, "talk to the simulated mouse");
    command.add_option("--report-log", options.reportLog, "log every report to the mouse")
        ->type_name("FILE");
}

}  // namespace mdx::cli
