/*
 * Sends one command to the running simulated mouse and turns its reply into an exit status. The
 * words of the command line are joined to one line and checked by parsing before a socket path is
 * looked up, so a typing error gives the usage text whether or not a simulated mouse runs.
 */
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "device/sim_control.h"

namespace mdx::cli {

namespace {

// sim press N | sim release N | sim unplug | sim plug | sim dpi-stage N: one command to the
// running simulated mouse.
int runSim(const std::vector<std::string>& words) {
    // Joins the words with single blanks, so `sim press 3` and `sim "press 3"` both give "press
    // 3".
    std::string line;
    for (const std::string& word : words) {
        line += line.empty() ? word : " " + word;
    }
    // The parsed result is used only as a yes or no; what is sent below is the line itself.
    if (!parseSimCommand(line)) {
        std::cerr << "mdx-gmouse: usage: mdx-gmouse sim press N | sim release N | sim unplug | "
                     "sim plug | sim dpi-stage S (N = button 0-7, S = DPI stage 1-4)\n";
        return kExitUsage;
    }
    const Result<std::filesystem::path> socketPath = simSocketPath();
    if (!socketPath) {
        std::cerr << "mdx-gmouse: sim: " << socketPath.message() << '\n';
        return kExitFailure;
    }
    const SimReply reply = sendSimCommand(*socketPath, line);
    switch (reply.outcome) {
        case SimReply::Outcome::Ok:
            return kExitOk;
        // Has its own status, so a script can tell a missing simulated mouse from a refused or
        // failed command.
        case SimReply::Outcome::NotRunning:
            std::cerr << "mdx-gmouse: sim: " << reply.message << '\n';
            return kExitNoMouse;
        case SimReply::Outcome::Refused:
        case SimReply::Outcome::Failed:
            break;
    }
    std::cerr << "mdx-gmouse: sim: " << reply.message << '\n';
    return kExitFailure;
}

}  // namespace

CommandRunner addSimCommand(CLI::App& app) {
    // The parser fills this vector after the function has returned, so it lives on the heap and
    // the returned runner shares its ownership.
    auto words = std::make_shared<std::vector<std::string>>();
    CLI::App* command = app.add_subcommand(
        "sim", "drives the running simulated mouse: press N, release N, unplug, plug, dpi-stage S");
    command
        ->add_option("ACTION", *words,
                     "press N | release N | unplug | plug | dpi-stage S (N = button 0-7; S = a DPI "
                     "stage 1-4 that is on, which the mouse switches to and reports through its "
                     "first DPI button)")
        ->required();
    return [words] { return runSim(*words); };
}

}  // namespace mdx::cli
