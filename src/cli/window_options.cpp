/*
 * Declares the window's options to CLI11, parses the words and hands back either the filled struct
 * or an error status, so CLI11's parse exceptions stay inside.
 */
#include "cli/window_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <vector>

namespace mdx::cli {

Result<WindowArguments> parseWindowArguments(std::span<const std::string_view> args) {
    // CLI11 keeps references to these members and fills them during parse(), so the struct has to
    // outlive the parsing.
    WindowArguments parsed;
    CLI::App app("The window", "mdx-gmouse");
    app.add_flag("--hidden", parsed.hidden, "start hidden in the tray");
    app.add_flag("--simulate", parsed.simulate, "talk to the simulated mouse");
    app.add_option("--report-log", parsed.reportLog, "log every report to the mouse");
    app.add_option("--data-dir", parsed.dataDir, "the data folder");
    app.add_option("--screenshot", parsed.screenshotDir, "write every page as PNG into DIR");
    // CLI11 takes the words last first.
    std::vector<std::string> words(args.rbegin(), args.rend());
    try {
        app.parse(words);
    } catch (const CLI::ParseError& failure) {
        return Status::error(failure.what());
    }
    // An option left out stays disengaged and passes; one that was given must not hold an empty
    // path.
    for (const auto* path : {&parsed.reportLog, &parsed.dataDir, &parsed.screenshotDir}) {
        if (*path && (*path)->empty()) {
            return Status::error("an option needs a value that is not empty");
        }
    }
    return parsed;
}

}  // namespace mdx::cli
