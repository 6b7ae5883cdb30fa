// mdx-gmouse run: the program resident without a window. It runs the start sequence, then
// carries out the software button functions until SIGTERM, SIGINT or SIGHUP arrives or the
// mouse is removed (with --stay it waits for the mouse instead), and ends through the exit
// sequence.

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/data_folder.h"
#include "session/session.h"

namespace mdx::cli {

namespace {

constexpr std::string_view kCommand = "run";
constexpr auto kApplyDelay = std::chrono::milliseconds(5);

// SIGUSR1 is the program's own exit request (the mouse was removed); the others come from the
// user or the session.
sigset_t exitSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) {
        sigaddset(&signals, signal);
    }
    return signals;
}

// Messages to standard error; an exit request wakes the main thread's wait.
class ResidentNotifier final : public Notifier {
  public:
    void showMessage(std::string_view text) override { std::cerr << text << '\n'; }
    void requestRepaint() override {}
    void requestExit() override { kill(getpid(), SIGUSR1); }
};

void waitForExitSignal(const sigset_t& signals) {
    int signal = 0;
    while (sigwait(&signals, &signal) != 0) {
    }
}

}  // namespace

int runResident(std::span<const std::string_view> words) {
    const Args args(words, {"--simulate", "--stay"}, {"--report-log", "--data-dir"});
    if (!checkUsage(kCommand, args, 0)) {
        return kExitUsage;
    }
    // Before any thread starts, so every thread inherits the mask and the signals reach only
    // the wait below. They stay blocked until the process ends.
    const sigset_t signals = exitSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    const std::optional<DataPaths> paths = openDataFolder(kCommand, args);
    if (!paths) {
        return kExitFailure;
    }
    ResidentNotifier notifier;
    Session session(mouseOptions(args), *paths);
    session.setNotifier(&notifier);
    session.startWorkers();
    session.loadSettings();
    session.loadMacros();
    session.setStayAlive(args.has("--stay") || session.profiles().keepRunning());
    if (const Status status = session.openMouse(); !status) {
        return fail(kCommand, status.message(), kExitFailure);
    }
    if (!session.hasMouse()) {
        std::cerr << plugInPrompt(session.profiles().uiLanguage()) << '\n';
        if (!session.mouseProblem().empty()) {
            std::cerr << "mdx-gmouse " << kCommand << ": " << session.mouseProblem() << '\n';
        }
        session.exitSequence();
        return kExitNoMouse;
    }

    std::this_thread::sleep_for(kApplyDelay);
    if (const Status status = session.apply(); !status) {
        std::cerr << "mdx-gmouse " << kCommand
                  << ": the profile was not stored: " << status.message() << '\n';
    }

    waitForExitSignal(signals);
    session.exitSequence();
    return kExitOk;
}

}  // namespace mdx::cli
