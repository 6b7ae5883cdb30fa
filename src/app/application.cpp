#include "app/application.h"

#include <QApplication>
#include <QTextStream>
#include <algorithm>
#include <iostream>
#include <optional>

#include "app/app_profiles_menu.h"
#include "app/app_rules_access.h"
#include "app/display_check.h"
#include "app/main_window.h"
#include "app/resident_window.h"
#include "app/single_instance.h"
#include "app/start_up.h"
#include "app/termination_signals.h"
#include "app/window_skin.h"
#include "cli/window_options.h"
#include "device/transport.h"
#include "session/application_profiles.h"
#include "session/mouse_service.h"
#include "session/session.h"
#include "session/state_notices.h"
#include "system/runtime_dir.h"

namespace mdx::app {

namespace {

constexpr std::string_view kWindowOptions[] = {"--hidden", "--simulate", "--report-log",
                                               "--data-dir", "--screenshot"};

// A start that ended the program may leave a message open (the plug-in prompt). The program
// waits for it to be closed; a signal or `mdx-gmouse quit` ends the wait.
void waitForOpenMessages(MainWindow& window, TerminationSignals& termination,
                         SingleInstance& instance) {
    if (!window.hasOpenMessages()) {
        return;
    }
    QObject::connect(&window, &MainWindow::messagesClosed, qApp, &QCoreApplication::quit);
    QObject::connect(&termination, &TerminationSignals::terminationRequested, qApp,
                     &QCoreApplication::quit);
    QObject::connect(&instance, &SingleInstance::quitRequested, qApp, &QCoreApplication::quit);
    QApplication::exec();
}

// Scripts reach the window through the bus; without a session bus it runs on without, after
// saying so once.
std::unique_ptr<MouseService> startService(Session& session, ResidentHost& resident,
                                           AppProfileSwitcher& applications) {
    Result<std::unique_ptr<MouseService>> service =
        MouseService::start(resident, session.residentState(), {}, &applications);
    if (!service) {
        QTextStream(stderr) << "mdx-gmouse: " << QString::fromStdString(service.message())
                            << "; scripts cannot reach this instance through the bus\n";
        return nullptr;
    }
    session.addStateListener(service->get());
    // A change between the start and the line above is announced now.
    (*service)->publish(session.residentState());
    return std::move(service).value();
}

}  // namespace

bool isWindowInvocation(std::span<const std::string_view> args) {
    // Help and version are the command line's to print, whatever window options come with them.
    const auto asksForHelp = [](std::string_view word) {
        return word == "--help" || word == "-h" || word == "--version";
    };
    return args.empty() ||
           (std::ranges::find(kWindowOptions, args.front()) != std::end(kWindowOptions) &&
            std::ranges::none_of(args, asksForHelp));
}

Application::Application(WindowOptions options, std::filesystem::path runtimeFolder,
                         DataPaths paths)
    : options_(std::move(options)),
      runtimeFolder_(std::move(runtimeFolder)),
      paths_(std::move(paths)) {}

Application::~Application() = default;

int Application::writeScreenshots() {
    // The pages of the data folder's state, composed without a mouse, a tray or a display.
    Session session(MouseOptions{true, std::nullopt}, paths_);
    MainWindow window(session);
    session.setNotifier(&window);
    WindowSkin skin(window, session);
    window.setMessageHandler(
        [](const QString& text) { QTextStream(stderr) << "mdx-gmouse: " << text << '\n'; });
    const bool started = startUp(window, skin, StartMode::Screenshots);
    session.setNotifier(nullptr);
    if (!started) {
        return 1;
    }
    if (const Status status = skin.writeScreenshots(*options_.screenshotDir); !status) {
        std::cerr << "mdx-gmouse: " << status.message() << '\n';
        return 1;
    }
    return 0;
}

int Application::exec() {
    if (options_.screenshotDir) {
        return writeScreenshots();
    }
    SingleInstance instance(runtimeFolder_);
    switch (instance.start()) {
        case SingleInstance::Role::Secondary:
            return 0;
        case SingleInstance::Role::Refused:
            QTextStream(stderr) << "mdx-gmouse: " << instance.errorString() << '\n';
            return 1;
        case SingleInstance::Role::Primary:
            break;
    }
    if (!instance.errorString().isEmpty()) {
        QTextStream(stderr) << "mdx-gmouse: " << instance.errorString() << '\n';
    }

    QApplication::setQuitOnLastWindowClosed(false);
    Session session(MouseOptions{options_.simulate, options_.reportLog}, paths_);
    MainWindow window(session);
    session.setNotifier(&window);
    // The session's threads must not reach the window once it is gone.
    struct Detach {
        Session& session;
        ~Detach() { session.setNotifier(nullptr); }
    } detach{session};
    WindowSkin skin(window, session);
    TerminationSignals termination;
    QObject::connect(&instance, &SingleInstance::showRequested, &window,
                     &MainWindow::showAndRestore);
    QObject::connect(&instance, &SingleInstance::quitRequested, &window, &MainWindow::exitProgram);
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &window,
                     &MainWindow::exitProgram);
    // However the event loop ends (a session manager's quit, for one), the mouse and the
    // pointer speed are put back.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &window, &MainWindow::exitProgram);

    // The tray follows the session's state from the start on.
    ResidentWindow resident(window, skin, session);
    session.addStateListener(&resident);
    // The changes made from outside the window show as desktop notices.
    StateNotices notices(session.paths().configPath());
    session.addStateListener(&notices);
    // Declared before the service, which calls them until it ends.
    std::optional<ApplicationProfiles> applications;
    std::optional<AppProfilesHost> host;
    std::unique_ptr<MouseService> service;
    struct Unlisten {
        Session& session;
        ResidentWindow& resident;
        StateNotices& notices;
        std::unique_ptr<MouseService>& service;
        ~Unlisten() {
            if (service) {
                session.removeStateListener(service.get());
            }
            session.removeStateListener(&notices);
            session.removeStateListener(&resident);
        }
    } unlisten{session, resident, notices, service};

    // The start runs no event loop: a signal that came during it is read once the start is
    // done, and ends the program through the exit sequence then, after every report of the
    // start.
    window.holdMessages();
    if (!startUp(window, skin, StartMode::Window)) {
        window.showHeldMessages();
        waitForOpenMessages(window, termination, instance);
        return 0;
    }
    QObject::connect(
        &window, &MainWindow::programExited, qApp, [] { QApplication::exit(0); },
        Qt::QueuedConnection);
    // The profile follows the application in front while [Options] AppProfiles is on.
    applications.emplace(
        session, desktopFamilyOf(currentDesktopSession({kMouseVendorId, kMouseProductId})),
        builtFocusSources(),
        [&resident](int profile) { return resident.applyForApplication(profile); });
    applications->switcher().setBlocker(
        [&resident] { return resident.applicationSwitchHeld(); },
        [&session](std::string_view reason) { session.notifier().showMessage(reason); });
    connectAppProfiles(window, appRulesAccess(session, *applications));
    host.emplace(resident, *applications);
    service = startService(session, *host, applications->switcher());
    // Once the service is on the bus: the KWin script tells it the window in front as it runs.
    applications->refresh();
    if (!options_.hidden) {
        window.show();
    } else if (!window.trayIcon().isAvailable()) {
        window.showMinimized();
    }
    window.showHeldMessages();
    QApplication::exec();
    window.exitProgram();
    return 0;
}

}  // namespace mdx::app

namespace mdx::app {

int runWindow(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const Result<WindowOptions> options = cli::parseWindowArguments(args);
    if (!options) {
        std::cerr << "mdx-gmouse: " << options.message() << " (see mdx-gmouse --help)\n";
        return 64;
    }
    const Result<DataPaths> paths = locateDataDir(processDataDirSearch(options->dataDir));
    if (!paths) {
        std::cerr << "mdx-gmouse: " << paths.message() << '\n';
        return 1;
    }
    const Result<std::filesystem::path> runtimeFolder = runtimeDir();
    if (!runtimeFolder) {
        std::cerr << "mdx-gmouse: " << runtimeFolder.message() << '\n';
        return 1;
    }
    if (options->screenshotDir) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (const std::optional<std::string> missing =
                   missingDisplayMessage(DisplayEnvironment::ofProcess())) {
        std::cerr << *missing << '\n';
        return 1;
    }
    std::optional<DisplayFailureGuard> displayFailure(std::in_place);
    QApplication app(argc, argv);
    displayFailure.reset();
    QApplication::setApplicationName(QStringLiteral("mdx-gmouse"));
    QApplication::setApplicationVersion(QStringLiteral(MDX_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("mdx-gmouse"));
    return Application(*options, *runtimeFolder, *paths).exec();
}

}  // namespace mdx::app
