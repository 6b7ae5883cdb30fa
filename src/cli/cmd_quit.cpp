// quit: ends the running window through its exit sequence.

#include <iostream>
#include <string>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/data_folder.h"
#include "system/runtime_dir.h"
#include "system/unix_socket.h"
#include "system/window_instance.h"

namespace mdx::cli {

namespace {

// Registered as the subcommand's name and passed to each failure message, so the two stay the same
// word.
constexpr std::string_view kQuitCommand = "quit";

// Sends the quit request to the window's socket and turns the answer into an exit status. Success
// needs a reply line equal to kReply; a missing runtime folder, no running window, a failed
// exchange or another line all end with kExitFailure.
int runQuit() {
    const Result<std::filesystem::path> dir = runtimeDir();
    if (!dir) {
        return fail(kQuitCommand, dir.status().message(), kExitFailure);
    }
    const LineReply reply = requestLine(
        *dir / std::string(window_instance::kSocketFile), window_instance::kQuitRequest,
        std::chrono::duration_cast<std::chrono::milliseconds>(window_instance::kQuitPatience));
    // Answered alone leaves the switch; the other two outcomes return at once, so reply.line is
    // read below only when a line came back.
    switch (reply.outcome) {
        case LineReply::Outcome::NotRunning:
            return fail(kQuitCommand, "no window of mdx-gmouse is running", kExitFailure);
        case LineReply::Outcome::Failed:
            return fail(kQuitCommand, reply.message, kExitFailure);
        case LineReply::Outcome::Answered:
            break;
    }
    // An answer by itself proves nothing, so an empty or different line counts as a failure and is
    // quoted in the message.
    if (reply.line != window_instance::kReply) {
        return fail(kQuitCommand, "the window did not confirm: " + reply.line, kExitFailure);
    }
    std::cout << "The window has ended: the mouse has its exit report.\n";
    return kExitOk;
}

}  // namespace

CommandRunner addQuitCommand(CLI::App& app) {
    app.add_subcommand(std::string(kQuitCommand),
                       "ends the running window as its Exit does (the mouse gets its exit report "
                       "and the pointer speed goes back to 10)");
    return [] { return runQuit(); };
}

}  // namespace mdx::cli
