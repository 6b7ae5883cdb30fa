#include "cli/commands.h"

#include <array>
#include <iostream>
#include <string>
#include <vector>

#include "cli/args.h"

namespace mdx::cli {

namespace {

constexpr std::array kCommands{
    Command{"show", "show [--profile N] [--json] [--data-dir DIR]", runShow},
    Command{"export", "export FILE [--data-dir DIR]", runExport},
    Command{"import", "import FILE [--data-dir DIR]", runImport},
    Command{"defaults", "defaults [--simulate] [--report-log FILE] [--data-dir DIR]", runDefaults},
    Command{"apply", "apply [--profile N] [--simulate] [--report-log FILE] [--data-dir DIR]",
            runApply},
    Command{"sim", "sim press N | sim release N | sim unplug | sim plug", runSim},
    Command{"macros", "macros [--file FILE] [--json] [--data-dir DIR]", runMacros},
    Command{"run", "run [--simulate] [--stay] [--report-log FILE] [--data-dir DIR]", runResident},
};

void printHelp(std::ostream& out) {
    out << "Usage: mdx-gmouse COMMAND [OPTIONS]\n\n"
           "Configures the MIRODEX USB gaming mouse (18f8:1286).\n\nCommands:\n";
    for (const Command& command : kCommands) {
        out << "  mdx-gmouse " << command.synopsis << '\n';
    }
    out << "\nWithout a command the window runs (starting hidden in the tray with --hidden):\n"
           "  mdx-gmouse [--simulate] [--report-log FILE] [--data-dir DIR] [--hidden]\n"
           "  mdx-gmouse --screenshot DIR [--data-dir DIR]   writes every page as PNG\n";
    out << "\n  mdx-gmouse --help | --version\n";
}

}  // namespace

std::span<const Command> commands() {
    return kCommands;
}

int runCommandLine(int argc, char** argv) {
    if (argc < 2) {
        printHelp(std::cout);
        return kExitOk;
    }
    const std::string_view name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        printHelp(std::cout);
        return kExitOk;
    }
    if (name == "--version") {
        std::cout << "mdx-gmouse " << MDX_VERSION << '\n';
        return kExitOk;
    }
    const std::vector<std::string_view> args(argv + 2, argv + argc);
    for (const Command& command : kCommands) {
        if (command.name == name) {
            return command.run(args);
        }
    }
    std::cerr << "mdx-gmouse: unknown command '" << name << "' (see mdx-gmouse --help)\n";
    return kExitUsage;
}

}  // namespace mdx::cli
