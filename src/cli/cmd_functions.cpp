// functions [--json]: every button function code with its names in both languages and its kind.

#include <iomanip>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/data_folder.h"
#include "cli/function_names.h"

namespace mdx::cli {

namespace {

constexpr std::string_view kFunctionsCommand = "functions";

struct FunctionsOptions {
    bool json = false;
    std::optional<std::filesystem::path> dataDir;
};

// Prints kFunctionTable in its own order, either as one line of JSON or as text columns, and lets
// the state of the output stream decide the exit status.
int runFunctions(const FunctionsOptions& options) {
    // The names come from the program, but a data folder that cannot be used fails as it does
    // for every command that takes --data-dir.
    if (!openDataFolder(kFunctionsCommand, options.dataDir)) {
        return kExitFailure;
    }
    if (options.json) {
        // ordered_json keeps keys in insertion order, so code comes first in each object; plain
        // json would sort them by name.
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const FunctionInfo& function : kFunctionTable) {
            const ButtonFunction code = function.code;
            list.push_back({{"code", code},
                            {"english", function.english},
                            {"chinese", function.chinese},
                            {"kind", functionKind(code)},
                            {"assignable", isAssignable(code)}});
        }
        std::cout << list.dump() << '\n';
    } else {
        std::cout << "code  kind        English / Chinese name\n";
        for (const FunctionInfo& function : kFunctionTable) {
            const ButtonFunction code = function.code;
            // std::setw lasts for one output only, but std::left stays set. Without std::right
            // after the kind, the next row's code would be aligned left. The names come last and
            // need no padding.
            std::cout << std::setw(4) << code << "  " << std::left << std::setw(10)
                      << functionKind(code) << std::right << "  "
                      << (function.english.empty() ? "-" : function.english) << " / "
                      << (function.chinese.empty() ? "-" : function.chinese)
                      << (isAssignable(code) ? "" : "  (a menu group, not for a button)") << '\n';
        }
    }
    // A buffered write can fail as late as the flush, for example on a full disk, so the stream is
    // tested only after it.
    std::cout << std::flush;
    return std::cout ? kExitOk : kExitFailure;
}

}  // namespace

CommandRunner addFunctionsCommand(CLI::App& app) {
    // The struct is shared because parsing writes to it and the runner reads it after this
    // function has returned.
    auto options = std::make_shared<FunctionsOptions>();
    CLI::App* command = app.add_subcommand(
        std::string(kFunctionsCommand), "lists every button function code with its names and kind");
    command->add_flag("--json", options->json, "as one JSON array");
    addDataDirOption(*command, options->dataDir);
    return [options] { return runFunctions(*options); };
}

}  // namespace mdx::cli
