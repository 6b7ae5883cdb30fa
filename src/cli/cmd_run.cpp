// mdx-gmouse run: the program resident without a window. It runs the start sequence, then
// carries out the software button functions until SIGTERM, SIGINT or SIGHUP arrives or the
// mouse is removed (with --stay it waits for the mouse instead), and ends through the exit
// sequence. While it runs, scripts reach it through the session bus service.

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <thread>

#include "cli/commands.h"
#include "cli/data_folder.h"
#include "session/application_profiles.h"
#include "session/mouse_service.h"
#include "session/resident_calls.h"
#include "session/session.h"
#include "session/state_notices.h"
#include "system/instance_lock.h"
#include "system/runtime_dir.h"

namespace mdx::cli {

namespace {

constexpr std::string_view kRunCommand = "run";
// The mouse takes the first report only a moment after it was opened.
constexpr auto kFirstReportDelay = std::chrono::milliseconds(5);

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

// The service's methods for the instance without a window.
class RunHost final : public ResidentHost {
  public:
    RunHost(Session& session, Notifier& notifier) : session_(session), notifier_(notifier) {}

    ServiceReply applyProfile(int profile) override {
        return applyProfileCall(session_, profile, ChangeSource::Service);
    }
    ServiceReply setDpiStage(int stage) override {
        return setDpiStageCall(session_, stage, ChangeSource::Service);
    }
    ServiceReply reload() override { return reloadCall(session_); }
    ServiceReply showWindow() override {
        return ServiceError{mouse_bus::kErrorNoWindow, "mdx-gmouse run has no window"};
    }
    // The exit sequence runs on the main thread once the service has sent this reply.
    ServiceReply quit() override {
        notifier_.requestExit();
        return std::nullopt;
    }

  private:
    Session& session_;
    Notifier& notifier_;
};

// The service, or nothing when there is no session bus or another instance has it: the
// instance then runs without, after saying so once.
std::unique_ptr<MouseService> startService(Session& session, ResidentHost& host,
                                           AppProfileSwitcher& applications) {
    Result<std::unique_ptr<MouseService>> service =
        MouseService::start(host, session.residentState(), {}, &applications);
    if (!service) {
        std::cerr << "mdx-gmouse " << kRunCommand << ": " << service.message()
                  << "; scripts cannot reach this instance through the bus\n";
        return nullptr;
    }
    session.addStateListener(service->get());
    // A change between the start and the line above is announced now.
    (*service)->publish(session.residentState());
    return std::move(service).value();
}

void waitForExitSignal(const sigset_t& signals) {
    int signal = 0;
    while (sigwait(&signals, &signal) != 0) {
    }
}

struct ResidentOptions {
    MouseOptions mouse;
    bool stay = false;
    std::optional<std::filesystem::path> dataDir;
};

int runResident(const ResidentOptions& args) {
    // Before any thread starts, so every thread inherits the mask and the signals reach only
    // the wait below. They stay blocked until the process ends.
    const sigset_t signals = exitSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    const std::optional<DataPaths> paths = openDataFolder(kRunCommand, args.dataDir);
    if (!paths) {
        return kExitFailure;
    }
    // One resident program per user, window or not: two would answer every press twice.
    std::optional<InstanceLock> resident;
    if (const Result<std::filesystem::path> runtime = runtimeDir(); runtime) {
        resident.emplace(*runtime, InstanceLock::kRun);
    } else {
        std::cerr << "mdx-gmouse " << kRunCommand << ": " << runtime.message() << '\n';
    }
    if (resident && resident->state() == InstanceLock::State::TakenByOther) {
        return fail(kRunCommand, "already running (" + resident->holderText() + ")", kExitFailure);
    }
    if (resident && resident->state() == InstanceLock::State::NotAvailable) {
        // Nobody can tell whether another one runs: run rather than refuse to start.
        std::cerr << "mdx-gmouse " << kRunCommand << ": " << resident->error() << '\n';
    }
    ResidentNotifier notifier;
    Session session(args.mouse, *paths);
    session.setNotifier(&notifier);
    session.startWorkers();
    session.loadSettings();
    session.loadMacros();
    session.setStayAlive(args.stay || session.profiles().keepRunning());
    if (const Status status = session.openMouse(); !status) {
        return fail(kRunCommand, status.message(), kExitFailure);
    }
    if (!session.hasMouse()) {
        std::cerr << noMouseMessage(session.mouseProblem(), kRunCommand,
                                    session.profiles().uiLanguage())
                  << '\n';
        session.exitSequence();
        return kExitNoMouse;
    }
    session.setReportLogListener([](const Status& error) {
        std::cerr << "mdx-gmouse " << kRunCommand << ": " << error.message()
                  << "; the report log stops here\n";
    });

    // A profile that would take the primary click away is not sent at all: the command ends.
    if (const Status sendable = session.profiles().checkCurrentSendable(); !sendable) {
        return fail(kRunCommand, sendable.message(), kExitFailure);
    }
    std::this_thread::sleep_for(kFirstReportDelay);
    session.releaseHeldInput();
    if (const Status status = session.applyStored(); !status) {
        std::cerr << "mdx-gmouse " << kRunCommand << ": " << status.message() << '\n';
    }

    std::optional<ApplicationProfiles> applications;
    applications.emplace(session,
                         desktopFamilyOf(currentDesktopSession({kMouseVendorId, kMouseProductId})),
                         builtFocusSources(), [&session](int profile) {
                             return applyProfileCall(session, profile, ChangeSource::Application);
                         });
    RunHost instance(session, notifier);
    AppProfilesHost host(instance, *applications);
    std::unique_ptr<MouseService> service = startService(session, host, applications->switcher());
    // Once the service is on the bus: the KWin script tells it the window in front as it runs.
    applications->refresh();
    StateNotices notices(session.paths().configPath());
    session.addStateListener(&notices);

    waitForExitSignal(signals);
    session.removeStateListener(&notices);
    // Before the exit sequence: no call may start an apply after it.
    if (service) {
        session.removeStateListener(service.get());
        service.reset();
    }
    applications.reset();
    session.exitSequence();
    return session.reportLogStatus() ? kExitOk : kExitFailure;
}

}  // namespace

CommandRunner addResidentCommand(CLI::App& app) {
    auto options = std::make_shared<ResidentOptions>();
    CLI::App* command = app.add_subcommand(
        std::string(kRunCommand), "runs without a window: applies, then serves the buttons");
    addMouseOptions(*command, options->mouse);
    command->add_flag("--stay", options->stay,
                      "waits for the mouse when it is unplugged, and applies again after a resume");
    addDataDirOption(*command, options->dataDir);
    return [options] { return runResident(*options); };
}

}  // namespace mdx::cli
