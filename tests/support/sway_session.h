#pragma once

// A private Wayland desktop for a test: a headless sway (pixman renderer, one output of
// 1280x1024 in layout coordinates at a chosen scale, a solid background), with its clients run as
// the user the session belongs to. sway refuses to run as root, so a test running as root gives the
// session to `nobody`: the session's folder (runtime dir, home, copies of the programs) is that
// user's, and every command runs through setpriv. Each session has its own folder, runtime dir and
// sockets, so tests in other processes run theirs beside it. Every process it started is ended with
// it.

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <filesystem>
#include <list>
#include <optional>

#include "support/patience.h"
#include "wl_pointer_path.h"

namespace mdx::test {

struct SwayOptions {
    // The output's scale: its pixels are its 1280x1024 of layout coordinates times this.
    double scale = 1;
    // A bar (swaybar) with its tray, on a session bus of the session's own.
    bool bar = false;
    QString background = QStringLiteral("#204060");
};

// The output of a command run to its end.
struct CommandResult {
    int exitCode = -1;  // -1: did not start, crashed or did not end
    QByteArray out;
    QByteArray err;
};

class SwaySession {
  public:
    // The output in layout coordinates, at any scale; its pixels (and the screenshot's) are
    // that times the scale.
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 1024;

    // Why the session cannot run on this machine (a missing program), or empty.
    static QString missingTool() {
        QStringList tools{"sway", "swaymsg", "swaybg", "grim", "wtype"};
        if (::geteuid() == 0) {
            tools << "setpriv";
        }
        for (const QString& tool : tools) {
            if (QStandardPaths::findExecutable(tool).isEmpty()) {
                return tool + " is not installed";
            }
        }
        return {};
    }

    explicit SwaySession(SwayOptions options = {}) : options_(options) {
        if (::geteuid() == 0) {
            // setpriv takes the user by number: passwd lookups inside it stay out of the way.
            if (const passwd* user = ::getpwnam("nobody"); user != nullptr) {
                uid_ = user->pw_uid;
                gid_ = user->pw_gid;
                asUser_ = {"setpriv", "--reuid=" + QString::number(uid_),
                           "--regid=" + QString::number(gid_), "--clear-groups", "--"};
            }
        } else {
            uid_ = ::getuid();
            gid_ = ::getgid();
        }
        // Entered by the session's user, whoever made it.
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ExeGroup | QFile::ExeOther);
        for (const char* sub : {"runtime", "home", "bin"}) {
            QDir(dir_.path()).mkpath(sub);
        }
        QFile::setPermissions(path("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env_ = clientEnvironment();
        start();
    }

    ~SwaySession() {
        // The clients first, each with what it started, then the compositor with its own.
        for (auto it = clients_.rbegin(); it != clients_.rend(); ++it) {
            end(it->process);
        }
        end(keyboard_);
        end(pointer_);
        if (bus_) {
            end(*bus_);
        }
        end(sway_);
    }

    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // Empty when the compositor runs; else what went wrong.
    const QString& error() const { return error_; }
    QString path(const QString& name) const { return dir_.filePath(name); }
    // The environment of the session's clients: its Wayland display, sway's socket, a home of
    // their own, and the session bus when there is one.
    const QProcessEnvironment& environment() const { return env_; }
    QProcessEnvironment& environment() { return env_; }

    // A copy of a program or a data folder where the session's user can read it, as that
    // user's: a test's build may sit where the user cannot go (a clone under /root).
    QString install(const std::filesystem::path& source, const QString& name) {
        const std::filesystem::path target = std::filesystem::path(path(name).toStdString());
        std::filesystem::copy(source, target,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        giveToUser(target);
        return QString::fromStdString(target.string());
    }
    // Makes a file or folder, with what it holds, the session user's.
    void giveToUser(const std::filesystem::path& target) const {
        (void)::lchown(target.c_str(), uid_, gid_);
        if (std::filesystem::is_directory(target)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(target)) {
                (void)::lchown(entry.path().c_str(), uid_, gid_);
            }
        }
    }

    // Starts a client as the session's user; it is ended with the session if it still runs.
    // What it writes goes to a file: nobody reads a pipe while the test waits, and a full pipe
    // would stop the client.
    QProcess& start(const QString& program, const QStringList& args) {
        Client& client = clients_.emplace_back();
        client.log = path(QStringLiteral("client-%1.log").arg(clients_.size()));
        client.process.setProcessChannelMode(QProcess::MergedChannels);
        client.process.setStandardOutputFile(client.log);
        launch(client.process, program, args, env_);
        return client.process;
    }

    // What a client started with start() wrote so far.
    QByteArray output(const QProcess& process) const {
        for (const Client& client : clients_) {
            if (&client.process == &process) {
                QFile log(client.log);
                return log.open(QFile::ReadOnly) ? log.readAll() : QByteArray();
            }
        }
        return {};
    }

    // Runs a command as the session's user to its end.
    CommandResult run(const QString& program, const QStringList& args,
                      const QByteArray& input = {}) {
        QProcess process;
        launch(process, program, args, env_);
        CommandResult result;
        if (!process.waitForStarted(kPatienceMs)) {
            return result;
        }
        if (!input.isEmpty()) {
            process.write(input);
        }
        process.closeWriteChannel();
        if (!process.waitForFinished(kPatienceMs)) {
            end(process);
            return result;
        }
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        if (process.exitStatus() == QProcess::NormalExit) {
            result.exitCode = process.exitCode();
        }
        return result;
    }

    // sway's tree of outputs, workspaces and windows.
    QJsonObject tree() {
        return QJsonDocument::fromJson(run("swaymsg", {"-r", "-t", "get_tree"}).out).object();
    }

    // The rectangles of the windows (toplevels) of a process, in layout coordinates.
    QList<QRect> windowsOf(qint64 pid) {
        QList<QRect> found;
        collectWindows(tree(), pid, found);
        return found;
    }

    // The whole output, one pixel per output pixel.
    QImage screenshot() { return QImage::fromData(run("grim", {"-t", "png", "-"}).out, "PNG"); }

    // Commands of wl-pointer ("move X Y", "click left", ...) in layout coordinates; when this
    // returns, their events have reached the client under the pointer.
    bool pointer(const QStringList& commands) {
        for (const QString& line : commands) {
            pointer_.write(line.toUtf8() + "\n");
            if (!awaitLine(pointer_, "ok")) {
                return false;
            }
        }
        return true;
    }
    bool click(QPoint at, const QString& button = QStringLiteral("left")) {
        return pointer({QStringLiteral("move %1 %2").arg(at.x()).arg(at.y()), "click " + button});
    }
    // A pointer that comes to rest at `at`, the last pixel of the way in a motion of its own as
    // a hand makes it: a client learns where the pointer entered it from the enter event alone,
    // and may light what is under the pointer only on a motion.
    bool moveTo(QPoint at) {
        return pointer({QStringLiteral("move %1 %2").arg(at.x() - 1).arg(at.y()),
                        QStringLiteral("move %1 %2").arg(at.x()).arg(at.y())});
    }
    // Keys typed by wtype, with its arguments ("abc", "-k", "F5"): its virtual keyboard has a
    // keymap of its own, so the key codes are not a standard keyboard's.
    bool type(const QStringList& args) { return run("wtype", args).exitCode == 0; }

  private:
    static bool awaitLine(QProcess& process, const QByteArray& expected) {
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(kPatienceMs)) {
                return false;
            }
        }
        return process.readLine().trimmed() == expected;
    }

    // The seat's input devices: a pointer of wl-pointer, and a keyboard that wtype keeps while
    // it sleeps. They are there before any client: a client binds a seat's pointer and keyboard
    // only when they appear, and would miss the events of a device that comes and goes with a
    // command. Each wtype then types with a keyboard of its own.
    bool startInput() {
        const QString program = install(MDX_WL_POINTER, "bin/wl-pointer");
        launch(pointer_, program, {"--extent", QStringLiteral("%1x%2").arg(kWidth).arg(kHeight)},
               env_);
        launch(keyboard_, "wtype", {"-s", "3600000"}, env_);
        // sway gives the seat its pointer with the device's first motion.
        if (!awaitLine(pointer_, "ready") || !pointer({"move 0 0"})) {
            error_ = "wl-pointer did not start: " + pointer_.readAllStandardError();
            return false;
        }
        if (!waitUntil(
                [this] {
                    const QByteArray inputs = run("swaymsg", {"-r", "-t", "get_inputs"}).out;
                    // sway 1.7 lists no virtual pointer: wl-pointer's "ready" told of it.
                    return inputs.contains("\"keyboard\"");
                },
                std::chrono::milliseconds(50))) {
            error_ = QStringLiteral("sway lists no keyboard");
            return false;
        }
        return true;
    }

    static void collectWindows(const QJsonObject& node, qint64 pid, QList<QRect>& found) {
        if (node.value("pid").toInteger() == pid && node.value("visible").toBool()) {
            const QJsonObject rect = node.value("rect").toObject();
            found.push_back(QRect(rect.value("x").toInt(), rect.value("y").toInt(),
                                  rect.value("width").toInt(), rect.value("height").toInt()));
        }
        for (const char* children : {"nodes", "floating_nodes"}) {
            for (const QJsonValue& child : node.value(children).toArray()) {
                collectWindows(child.toObject(), pid, found);
            }
        }
    }

    QProcessEnvironment clientEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "DBUS_SESSION_BUS_ADDRESS",
              "QT_QPA_PLATFORM", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE", "XDG_DATA_HOME",
              "XDG_CACHE_HOME", "I3SOCK"}) {
            env.remove(name);
        }
        env.insert("XDG_RUNTIME_DIR", path("runtime"));
        env.insert("HOME", path("home"));
        env.insert("XDG_CONFIG_HOME", path("home/config"));
        env.insert("WLR_BACKENDS", "headless");
        env.insert("WLR_LIBINPUT_NO_DEVICES", "1");
        env.insert("WLR_RENDERER", "pixman");
        // Under LeakSanitizer: the system libraries the window loads keep buffers to the end
        // of the process (D-Bus, Wayland's client library and Qt's plugin for it).
        QFile suppressions(path("lsan.supp"));
        if (suppressions.open(QFile::WriteOnly)) {
            suppressions.write(
                "leak:libdbus-1.so\nleak:libwayland-client.so\n"
                "leak:libQt6WaylandClient.so\nleak:libqwayland-generic.so\n");
        }
        env.insert("LSAN_OPTIONS", "suppressions=" + suppressions.fileName());
        return env;
    }

    void writeConfig() const {
        QFile config(path("sway.config"));
        if (!config.open(QFile::WriteOnly)) {
            return;
        }
        const QString ready = path("runtime/ready");
        QString text = QStringLiteral(
                           "output HEADLESS-1 resolution %1x%2 position 0 0 scale %3\n"
                           "output * bg %4 solid_color\n"
                           // The window's rectangle in the tree is its surface's.
                           "default_border none\n"
                           "default_floating_border none\n"
                           "xwayland disable\n"
                           "focus_follows_mouse no\n"
                           // The clients learn the display and sway's socket from this file,
                           // written once sway takes clients.
                           "exec sh -c 'printf \"%s\\n%s\\n\" \"$WAYLAND_DISPLAY\" "
                           "\"$SWAYSOCK\" > %5.part && mv %5.part %5'\n")
                           .arg(std::lround(kWidth * options_.scale))
                           .arg(std::lround(kHeight * options_.scale))
                           .arg(options_.scale)
                           .arg(options_.background, ready);
        if (options_.bar) {
            text += QStringLiteral("bar {\n  position top\n  tray_output *\n}\n");
        }
        config.write(text.toUtf8());
    }

    void start() {
        if (uid_ == 0) {
            error_ = QStringLiteral("no unprivileged user to run sway as");
            return;
        }
        writeConfig();
        giveToUser(std::filesystem::path(dir_.path().toStdString()));
        QProcessEnvironment compositor = env_;
        if (options_.bar) {
            const QString address = "unix:path=" + path("runtime/bus");
            bus_.emplace();
            launch(
                *bus_, "dbus-daemon",
                {"--session", "--nofork", "--nopidfile", "--address=" + address, "--print-address"},
                env_);
            // It prints its address once it listens.
            if (!bus_->waitForReadyRead(kPatienceMs)) {
                error_ = "dbus-daemon did not start: " + bus_->readAllStandardError();
                return;
            }
            env_.insert("DBUS_SESSION_BUS_ADDRESS", address);
            compositor = env_;
        }
        // sway writes for as long as it runs: a file never fills up as a pipe would.
        sway_.setStandardErrorFile(path("sway.log"));
        // Layout changes take effect at once, not once the clients drew at the new sizes (or
        // 200 ms later): a window listed in the tree then also takes the pointer.
        launch(sway_, "sway", {"-D", "noatomic", "-c", path("sway.config")}, compositor);
        if (!sway_.waitForStarted(kPatienceMs)) {
            error_ = QStringLiteral("sway did not start");
            return;
        }
        QFile ready(path("runtime/ready"));
        const bool up = waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return ready.exists() || sway_.state() == QProcess::NotRunning;
            },
            std::chrono::milliseconds(20));
        if (!up || !ready.open(QFile::ReadOnly)) {
            QFile log(path("sway.log"));
            log.open(QFile::ReadOnly);
            error_ = "sway did not come up: " + QString::fromLocal8Bit(log.readAll().right(2000));
            return;
        }
        const QList<QByteArray> lines = ready.readAll().split('\n');
        env_.insert("WAYLAND_DISPLAY", QString::fromLocal8Bit(lines.value(0)));
        env_.insert("SWAYSOCK", QString::fromLocal8Bit(lines.value(1)));
        startInput();
    }

    void launch(QProcess& process, const QString& program, const QStringList& args,
                const QProcessEnvironment& env) const {
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(path("home"));
        // A group of its own: ending it ends what it started too (swaybg and swaybar).
        process.setChildProcessModifier([] { ::setsid(); });
        if (asUser_.isEmpty()) {
            process.start(program, args);
        } else {
            process.start(asUser_.front(), asUser_.mid(1) + QStringList{program} + args);
        }
    }

    static void end(QProcess& process) {
        if (process.state() == QProcess::NotRunning) {
            return;
        }
        const auto group = static_cast<pid_t>(process.processId());
        ::kill(-group, SIGTERM);
        if (!process.waitForFinished(3000)) {
            ::kill(-group, SIGKILL);
            process.waitForFinished(3000);
        }
        // What the group started and outlived it.
        ::kill(-group, SIGKILL);
    }

    SwayOptions options_;
    QTemporaryDir dir_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    QStringList asUser_;
    QProcessEnvironment env_;
    QString error_;
    QProcess sway_;
    QProcess pointer_;
    QProcess keyboard_;
    std::optional<QProcess> bus_;
    struct Client {
        QProcess process;
        QString log;
    };
    std::list<Client> clients_;
};

}  // namespace mdx::test
