#include "app/application.h"

#include <QApplication>
#include <QTextStream>
#include <algorithm>
#include <iostream>

#include "app/main_window.h"
#include "app/single_instance.h"
#include "app/start_up.h"
#include "app/termination_signals.h"
#include "app/window_skin.h"
#include "cli/window_options.h"
#include "platform/runtime_dir.h"
#include "session/session.h"

namespace mdx::app {

namespace {

constexpr std::string_view kWindowOptions[] = {"--hidden", "--simulate", "--report-log",
                                               "--data-dir", "--screenshot"};

}  // namespace

bool isWindowInvocation(std::span<const std::string_view> args) {
    return args.empty() ||
           std::ranges::find(kWindowOptions, args.front()) != std::end(kWindowOptions);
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
    QObject::connect(&instance, &SingleInstance::quitRequested, &window, &MainWindow::exitDriver);
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &window,
                     &MainWindow::exitDriver);
    QObject::connect(
        &window, &MainWindow::driverExited, qApp, [] { QApplication::exit(0); },
        Qt::QueuedConnection);
    // However the event loop ends (a session manager's quit, for one), the mouse and the
    // pointer speed are put back.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &window, &MainWindow::exitDriver);

    if (!startUp(window, skin, StartMode::Window)) {
        return 0;
    }
    if (!options_.hidden) {
        window.show();
    } else if (!window.trayIcon().isAvailable()) {
        window.showMinimized();
    }
    QApplication::exec();
    window.exitDriver();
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
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mdx-gmouse"));
    QApplication::setApplicationVersion(QStringLiteral(MDX_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("mdx-gmouse"));
    return Application(*options, *runtimeFolder, *paths).exec();
}

}  // namespace mdx::app
