#include <filesystem>
#include <iostream>
#include <string>

#include "cli/args.h"
#include "cli/commands.h"
#include "device/sim_control.h"

namespace mdx::cli {

// sim press N | sim release N | sim unplug | sim plug: one command to the running simulated mouse.
int runSim(std::span<const std::string_view> words) {
    const Args args(words, {}, {});
    std::string line;
    for (const std::string& word : args.positionals()) {
        line += line.empty() ? word : " " + word;
    }
    if (!args.error().empty() || !parseSimCommand(line)) {
        std::cerr << "mdx-gmouse: usage: mdx-gmouse sim press N | sim release N | sim unplug | "
                     "sim plug (N = button 0-7)\n";
        return kExitUsage;
    }
    std::filesystem::path socketPath;
    if (const Status status = simSocketPath(socketPath); !status) {
        std::cerr << "mdx-gmouse: sim: " << status.message() << '\n';
        return kExitFailure;
    }
    const SimReply reply = sendSimCommand(socketPath, line);
    switch (reply.outcome) {
        case SimReply::Outcome::Ok:
            return kExitOk;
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

}  // namespace mdx::cli
