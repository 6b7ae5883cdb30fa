// mdx-gmouse run: the program resident without a window. It runs the start sequence, then
// carries out the software button functions until SIGTERM, SIGINT or SIGHUP arrives or the
// mouse is removed, and ends through the exit sequence.

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/data_folder.h"
#include "device/apply_profile.h"
#include "device/device_link.h"
#include "device/hidraw_transport.h"
#include "device/mouse_connection.h"
#include "device/sim_control.h"
#include "macro/macro_file.h"
#include "macro/macro_store.h"
#include "profile/init_settings.h"
#include "profile/profile_io.h"
#include "runtime/button_runtime.h"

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
    const Args args(words, {"--simulate"}, {"--report-log", "--data-dir"});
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
    const std::filesystem::path configPath = paths->configPath();
    ResidentNotifier notifier;
    SharedProfile profile;
    MacroStore macros;
    std::atomic<int> currentConfig = 0;
    ButtonRuntime runtime(
        {profile, macros, notifier, configPath, [&currentConfig] { return currentConfig.load(); }});
    runtime.start();

    currentConfig = readCurrentConfig(configPath);
    const int uiLanguage = readUiLanguage(configPath);
    profile.set(loadProfile(configPath, currentConfig, false, uiLanguage));
    macros.macroFilePath = paths->userMacroPath(uiLanguage);
    loadMacroFile(macros, macros.macroFilePath, MacroTable::User, notifier);
    loadMacroFile(macros, paths->constMacroPath(), MacroTable::Constant, notifier);

    const MouseOptions options = mouseOptions(args);
    OpenedMouse opened;
    if (const Status status = openMouse(
            options, [](std::string* problem) { return openHidrawMouse(problem); }, opened);
        !status) {
        return fail(kCommand, status.message(), kExitFailure);
    }
    const std::unique_ptr<SystemSettings> settings = systemSettingsFor(options, paths->dataDir());
    if (!opened.transport) {
        std::cerr << plugInPrompt(uiLanguage) << '\n';
        if (!opened.problem.empty()) {
            std::cerr << "mdx-gmouse " << kCommand << ": " << opened.problem << '\n';
        }
        runtime.stop();
        DeviceLink noMouse(nullptr);
        exitDevice(noMouse, *settings);
        return kExitNoMouse;
    }
    opened.transport->setRemovalCallback([&notifier] { notifier.requestExit(); });
    SimulatedMouse* simulated = opened.simulated;
    DeviceLink link(std::move(opened.transport));
    std::unique_ptr<SimControlServer> simControl;
    if (simulated != nullptr) {
        std::filesystem::path socketPath;
        Status status = simSocketPath(socketPath);
        if (status) {
            status = SimControlServer::start(*simulated, socketPath, simControl);
        }
        if (!status) {
            std::cerr << "mdx-gmouse " << kCommand
                      << ": the simulated mouse cannot be driven with 'sim': " << status.message()
                      << '\n';
        }
    }
    runtime.attach(link);

    std::this_thread::sleep_for(kApplyDelay);
    AppliedState applied;
    DesktopOutcome desktop;
    ApplyTargets targets{link, *settings, runtime.actionState(), applied, &notifier, &desktop};
    if (const Status status = applyProfile(configPath, currentConfig, profile.get(), targets);
        !status) {
        std::cerr << "mdx-gmouse " << kCommand
                  << ": the profile was not stored: " << status.message() << '\n';
    }
    if (!desktop.complete()) {
        std::cerr << "mdx-gmouse " << kCommand << ": " << desktop.summary() << '\n';
    }

    waitForExitSignal(signals);

    // The exit sequence. The workers stop first, so no macro report follows the exit report.
    runtime.stop();
    simControl.reset();
    exitDevice(link, *settings);
    return kExitOk;
}

}  // namespace mdx::cli
