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

int runFunctions(const FunctionsOptions& options) {
    const std::optional<DataPaths> paths = openDataFolder(kFunctionsCommand, options.dataDir);
    if (!paths) {
        return kExitFailure;
    }
    const FunctionNames names = loadFunctionNames(paths->skinsDir());
    if (options.json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (ButtonFunction code = 0; code < kFunctionCodeCount; ++code) {
            list.push_back({{"code", code},
                            {"english", names.english[code]},
                            {"chinese", names.chinese[code]},
                            {"kind", functionKind(code)},
                            {"assignable", isAssignable(code)}});
        }
        std::cout << list.dump() << '\n';
    } else {
        std::cout << "code  kind        English / Chinese name\n";
        for (ButtonFunction code = 0; code < kFunctionCodeCount; ++code) {
            std::cout << std::setw(4) << code << "  " << std::left << std::setw(10)
                      << functionKind(code) << std::right << "  "
                      << (names.english[code].empty() ? "-" : names.english[code]) << " / "
                      << (names.chinese[code].empty() ? "-" : names.chinese[code])
                      << (isAssignable(code) ? "" : "  (a menu group, not for a button)") << '\n';
        }
    }
    std::cout << std::flush;
    return std::cout ? kExitOk : kExitFailure;
}

}  // namespace

CommandRunner addFunctionsCommand(CLI::App& app) {
    auto options = std::make_shared<FunctionsOptions>();
    CLI::App* command = app.add_subcommand(
        std::string(kFunctionsCommand), "lists every button function code with its names and kind");
    command->add_flag("--json", options->json, "as one JSON array");
    addDataDirOption(*command, options->dataDir);
    return [options] { return runFunctions(*options); };
}

}  // namespace mdx::cli
