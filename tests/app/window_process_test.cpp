// The window program as a user starts it, without a display server: where there is no display
// it says so and ends; with Qt's offscreen platform it starts, and a signal during or after a
// start with a message open ends it through the exit sequence.

#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/display_check.h"
#include "source_paths.h"
#include "support/patience.h"
#include "support/report_log.h"

namespace mdx::app {
namespace {

namespace fs = std::filesystem;

constexpr const char* kExitReport = "0720000000000000";

class WindowProcess : public ::testing::Test {
  protected:
    QTemporaryDir temp;
    fs::path root = fs::path(temp.path().toStdString());
    fs::path data = root / "data";
    fs::path runtime = root / "runtime";
    fs::path log = root / "reports.jsonl";
    QProcess program;

    void SetUp() override {
        fs::create_directories(data);
        fs::copy_file(fs::path(MDX_SOURCE_DIR) / "res/config.ini", data / "config.ini");
        for (const char* file : {"Macro_EN.dat", "Macro_CN.dat", "constMacro.dat"}) {
            fs::copy_file(fs::path(MDX_SOURCE_DIR) / "res" / file, data / file);
        }
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
    }
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    // The program with the test's folders and only the display variables given.
    void start(const QStringList& args, const std::vector<std::pair<QString, QString>>& display) {
        QProcessEnvironment env;
        env.insert("PATH", "/usr/bin:/bin");
        env.insert("HOME", QString::fromStdString(root.string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((root / "config").string()));
        env.insert("XDG_CURRENT_DESKTOP", "");
        for (const auto& [name, value] : display) {
            env.insert(name, value);
        }
        program.setProcessEnvironment(env);
        program.start(MDX_BINARY,
                      args + QStringList{"--data-dir", QString::fromStdString(data.string())});
        ASSERT_TRUE(program.waitForStarted());
    }
    bool finished() { return program.waitForFinished(test::kPatienceMs); }
    std::string errors() { return program.readAllStandardError().toStdString(); }
    QStringList simulated() const {
        return {"--simulate", "--report-log", QString::fromStdString(log.string())};
    }
};

// An X display number no server listens on.
QString unusedXDisplay() {
    for (int number = 917;; ++number) {
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) {
            return QStringLiteral(":%1").arg(number);
        }
    }
}

TEST_F(WindowProcess, WithoutADisplayItSaysSoSuggestsRunAndEndsWithStatus1) {
    struct Case {
        const char* name;
        QStringList args;
        std::vector<std::pair<QString, QString>> display;
    };
    const Case cases[] = {
        {"nothing named", {}, {}},
        {"nothing named, hidden", {"--hidden"}, {}},
        {"an X display without a server", {}, {{"DISPLAY", unusedXDisplay()}}},
        {"a Wayland display without a compositor",
         {"--hidden"},
         {{"WAYLAND_DISPLAY", "mdx-no-such-display"}, {"QT_QPA_PLATFORM", "wayland"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.args + simulated(), c.display);
        ASSERT_TRUE(finished());
        const std::string message = errors();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << message;
        EXPECT_EQ(program.exitCode(), 1) << message;
        EXPECT_NE(message.find("no display"), std::string::npos) << message;
        EXPECT_NE(message.find("'mdx-gmouse run'"), std::string::npos) << message;
        EXPECT_EQ(message.find("Reinstalling"), std::string::npos) << message;
        EXPECT_FALSE(fs::exists(log)) << "nothing was sent";
    }
}

TEST(DisplayCheck, OnlyAnEnvironmentThatNamesNothingHasNoDisplay) {
    struct Case {
        DisplayEnvironment environment;
        bool missing;
    };
    for (const Case& c : {
             Case{{"", "", ""}, true},
             Case{{":0", "", ""}, false},
             Case{{"", "wayland-0", ""}, false},
             Case{{"", "", "offscreen"}, false},
             Case{{":0", "wayland-0", "xcb"}, false},
         }) {
        SCOPED_TRACE(std::string(c.environment.display) + "|" +
                     std::string(c.environment.waylandDisplay) + "|" +
                     std::string(c.environment.qtPlatform));
        EXPECT_EQ(missingDisplayMessage(c.environment).has_value(), c.missing);
    }
}

TEST(WindowInvocation, WindowOptionsStartTheWindowUnlessHelpIsAsked) {
    struct Case {
        std::vector<std::string_view> args;
        bool window;
    };
    for (const Case& c : {
             Case{{}, true},
             Case{{"--hidden"}, true},
             Case{{"--simulate", "--report-log", "log"}, true},
             Case{{"--hidden", "--help"}, false},
             Case{{"--simulate", "-h"}, false},
             Case{{"--hidden", "--version"}, false},
             Case{{"apply"}, false},
             Case{{"--help"}, false},
         }) {
        std::string line;
        for (const std::string_view arg : c.args) {
            line += std::string(arg) + " ";
        }
        SCOPED_TRACE(line);
        EXPECT_EQ(isWindowInvocation(c.args), c.window);
    }
}

// A start that opens a message box ("cannot be driven with 'sim'": a folder takes the socket's
// place) finishes its sequence with the box open, and a signal ends the program through the exit
// sequence: the exit report is the last report. The signal comes once the start is done, or as soon
// as the first report of the start is out.
TEST_F(WindowProcess, ASignalWithAStartMessageOpenEndsTheProgramAfterTheStart) {
    fs::create_directories(runtime / "mdx-gmouse" / "sim.sock");
    struct Case {
        int signal;
        bool afterTheStart;
    };
    for (const Case c : {Case{SIGTERM, true}, Case{SIGINT, true}, Case{SIGHUP, true},
                         Case{SIGTERM, false}, Case{SIGHUP, false}}) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.afterTheStart ? " after" : " during"));
        fs::remove(log);
        start(simulated(), {{"QT_QPA_PLATFORM", "offscreen"}});
        const std::size_t awaited = c.afterTheStart ? test::kStartReports : 1;
        ASSERT_TRUE(test::waitUntil([&] { return test::featureReports(log).size() >= awaited; }))
            << errors();
        ::kill(static_cast<pid_t>(program.processId()), c.signal);
        ASSERT_TRUE(finished());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        const std::string message = errors();
        const auto reports = test::featureReports(log);
        ASSERT_EQ(reports.size(), test::kStartReports + 1) << message;
        EXPECT_EQ(reports.back(), kExitReport);
    }
}

}  // namespace
}  // namespace mdx::app
