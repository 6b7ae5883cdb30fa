// The real program on a real X server: Xvfb with trayer as the system tray, driven with xdotool
// (real X input, which follows the window's shape). Skipped where those programs are missing.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <optional>
#include "source_paths.h"

namespace {

bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QThread::msleep(100);
    }
    return true;
}

class DesktopSession : public ::testing::Test {
  protected:
    QTemporaryDir temp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QProcess xvfb;
    QProcess trayer;
    QProcess program;

    void SetUp() override {
        for (const char* tool : {"Xvfb", "trayer", "xdotool", "xwininfo"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty()) {
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        ASSERT_TRUE(startXvfb());
        QDir(temp.path()).mkpath("runtime");
        QFile::setPermissions(temp.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("XDG_RUNTIME_DIR", temp.filePath("runtime"));
        env.insert("XDG_CONFIG_HOME", temp.filePath("config"));
        env.insert("XDG_CURRENT_DESKTOP", "");
        env.remove("QT_QPA_PLATFORM");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        // Under LeakSanitizer: the system D-Bus library Qt's tray probes keeps a buffer to the
        // end of the process.
        QFile suppressions(temp.filePath("lsan.supp"));
        ASSERT_TRUE(suppressions.open(QFile::WriteOnly));
        suppressions.write("leak:libdbus-1.so\n");
        suppressions.close();
        env.insert("LSAN_OPTIONS", "suppressions=" + suppressions.fileName());
        trayer.setProcessEnvironment(env);
        trayer.start("trayer", {"--edge", "top", "--align", "right", "--height", "24"});
        ASSERT_TRUE(waitUntil([this] { return xdotool({"search", "--class", "trayer"}) != ""; }));
    }

    void TearDown() override {
        // SIGTERM first: Xvfb then removes its lock file and socket.
        for (QProcess* process : {&program, &trayer, &xvfb}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(3000)) {
                    process->kill();
                    process->waitForFinished(3000);
                }
            }
        }
    }

    // A display is taken while the process named in its lock file lives; a lock left by a
    // killed server is stale, and Xvfb replaces it.
    static bool displayTaken(int display) {
        QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(display));
        if (!lock.open(QFile::ReadOnly)) {
            return false;
        }
        const pid_t pid = lock.readAll().trimmed().toInt();
        return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
    }

    bool startXvfb() {
        for (int display = 90; display < 110; ++display) {
            if (displayTaken(display)) {
                continue;
            }
            QFile::remove(QStringLiteral("/tmp/.X11-unix/X%1").arg(display));
            xvfb.start("Xvfb", {QStringLiteral(":%1").arg(display), "-screen", "0", "1280x1024x24",
                                "-nolisten", "tcp"});
            // The socket appears before the server listens: wait until a client gets an answer.
            env.insert("DISPLAY", QStringLiteral(":%1").arg(display));
            if (waitUntil([this] { return !xdotool({"getdisplaygeometry"}).isEmpty(); }, 10000)) {
                return true;
            }
            xvfb.kill();
            xvfb.waitForFinished();
        }
        return false;
    }

    QString run(const QString& tool, const QStringList& args) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(tool, args);
        process.waitForFinished(10000);
        return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    }
    QString xdotool(const QStringList& args) { return run("xdotool", args); }

    bool windowShown() {
        return !xdotool({"search", "--onlyvisible", "--name", "MIRODEX"}).isEmpty();
    }

    // Screen geometry of a window of the program listed by xwininfo with the given size.
    std::optional<QRect> programWindowOfSize(const QString& size) {
        const QString tree = run("xwininfo", {"-root", "-tree"});
        const QRegularExpression line(QStringLiteral("\"mdx-gmouse\"\\)\\s+%1\\+-?\\d+\\+-?\\d+"
                                                     "\\s+\\+(-?\\d+)\\+(-?\\d+)")
                                          .arg(QRegularExpression::escape(size)));
        const auto match = line.match(tree);
        if (!match.hasMatch()) {
            return std::nullopt;
        }
        const QStringList wh = size.split('x');
        return QRect(match.captured(1).toInt(), match.captured(2).toInt(), wh[0].toInt(),
                     wh[1].toInt());
    }

    int runSecondStart() {
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(MDX_BINARY, {"--simulate"});
        second.waitForFinished(10000);
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

    void pressAltF4() {
        const QString window = xdotool({"search", "--onlyvisible", "--name", "MIRODEX"});
        xdotool({"windowfocus", "--sync", window.section('\n', 0, 0)});
        xdotool({"key", "alt+F4"});
    }
};

TEST_F(DesktopSession, SecondStartAltF4AndTheTrayMenuExit) {
    const QString log = temp.filePath("reports.jsonl");
    program.setProcessEnvironment(env);
    program.start(MDX_BINARY, {"--simulate", "--report-log", log});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(waitUntil([this] { return windowShown(); }))
        << program.readAllStandardError().toStdString();

    pressAltF4();
    ASSERT_TRUE(waitUntil([this] { return !windowShown(); })) << "Alt+F4 hides the window";
    EXPECT_FALSE(program.waitForFinished(300)) << "hidden, not ended";

    EXPECT_EQ(runSecondStart(), 0);
    EXPECT_TRUE(waitUntil([this] { return windowShown(); })) << "the second start shows it";

    pressAltF4();
    ASSERT_TRUE(waitUntil([this] { return !windowShown(); }));

    // The tray icon sits in trayer's panel; a right click opens the menu at the cursor.
    std::optional<QRect> icon;
    ASSERT_TRUE(waitUntil([&] { return (icon = programWindowOfSize("22x22")).has_value(); }));
    const QPoint iconCentre = icon->center();
    std::optional<QRect> menu;
    // A click that reaches the panel before the icon is embedded is lost: click again.
    ASSERT_TRUE(waitUntil(
        [&] {
            xdotool({"mousemove", QString::number(iconCentre.x()), QString::number(iconCentre.y()),
                     "click", "3"});
            return waitUntil(
                [&] {
                    menu = programWindowOfSize("102x40");
                    return menu.has_value() &&
                           !xdotool({"search", "--onlyvisible", "--classname", "mdx-gmouse"})
                                .isEmpty();
                },
                3000);
        },
        20000));
    // "Exit Driver" is the second item, 20 pixels high.
    xdotool({"mousemove", QString::number(menu->x() + 30), QString::number(menu->y() + 30)});
    QThread::msleep(200);
    xdotool({"click", "1"});
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

    QFile reports(log);
    ASSERT_TRUE(reports.open(QFile::ReadOnly));
    const QList<QByteArray> lines = reports.readAll().trimmed().split('\n');
    EXPECT_EQ(lines.size(), 16);
    EXPECT_TRUE(lines.back().contains("\"0720000000000000\"")) << lines.back().toStdString();
}

}  // namespace
