// The apply and sim commands, run as the user runs them.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device/sim_control.h"
#include "device/simulated_mouse.h"
#include "ini/atomic_file.h"
#include "ini/ini.h"
#include "profile/init_settings.h"
#include "profile/profile_io.h"
#include "source_paths.h"
#include "support/fake_settings.h"
#include "support/patience.h"
#include "system/runtime_dir.h"
#include "system/unix_socket.h"
#include "system/window_instance.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;

// A file that does not exist reads as an empty string, so a test that must tell "absent" from
// "empty" has to ask fs::exists as well.
std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A newline at the end of the text adds no empty last element, so the size equals the number of
// log lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

// Gives each test its own config.ini, with profiles 2 and 4 stored and 2 selected, and its own
// runtime folder, so sockets of a program the user has running are not found. Tests change
// config.ini freely, since SetUp writes a new one for the next test.
class DeviceCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        dataDir_ = dir_.path() / "data";
        runtimeDir_ = dir_.path() / "run";
        fs::create_directories(dataDir_);
        fs::create_directories(runtimeDir_);
        MouseProfile profile;
        // The apply test meets these eight codes again, in this order, as its 0710 reports: 16, 15
        // and 13 leave as 0c, 0b and 09 in the fourth byte.
        profile.buttonFunction = {1, 2, 3, 5, 4, 16, 15, 13};
        profile.dpiSet = {4, 6, 8, 10};
        profile.dpiEnabled = {1, 1, 1, 1};
        profile.ledStatus = 1;
        profile.pointerSpeed = 4;
        profile.wheelSpeed = 4;
        profile.fireTime = 50;
        std::vector<ini::Write> writes{{"Init", "CurConfig", "2"}, {"Init", "VER_SEL", "1"}};
        for (int number : {2, 4}) {
            // Profile 4 differs from profile 2 only in its DPI level, 3 against 0, which is enough
            // to tell from a report which of the two was sent.
            profile.dpiLevel = number == 4 ? 3 : 0;
            const auto section = profileWrites(number, profile);
            writes.insert(writes.end(), section.begin(), section.end());
        }
        // A fatal failure here keeps the test body from running on a half-made set-up.
        ASSERT_TRUE(ini::writeStrings(configPath(), writes));
    }

    // Runs mdx-gmouse with its runtime folder in the test's folder; returns the exit status.
    int run(const std::string& arguments) {
        // The arguments go into the shell command as they are, so callers quote paths themselves.
        // Standard error replaces the file of the run before, so errors() speaks for the latest
        // run only.
        const std::string command = "XDG_RUNTIME_DIR='" + runtimeDir_.string() + "' '" +
                                    MDX_BINARY + "' " + arguments + " 2>'" +
                                    (dir_.path() / "stderr").string() + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string errors() const { return slurp(dir_.path() / "stderr"); }
    fs::path configPath() const { return dataDir_ / "config.ini"; }
    std::string dataArg() const { return "--data-dir '" + dataDir_.string() + "'"; }
    fs::path logPath() const { return dir_.path() / "reports.jsonl"; }

    test::TempDir dir_;
    fs::path dataDir_;
    fs::path runtimeDir_;
};

TEST_F(DeviceCommands, ApplySimulatedLogsExactlyTheFifteenReports) {
    ASSERT_EQ(run("apply --simulate --report-log '" + logPath().string() + "' " + dataArg()), 0)
        << errors();
    // Eight button reports come first, then 0711, four 0709 reports, 0713 and 0712. The order
    // counts as much as the bytes, since the loop compares by position.
    const std::vector<std::string> expected{
        "0710010100000000", "0710020200000000", "0710030300000000", "0710050500000000",
        "0710040400000000", "0710060c00000000", "0710080b00000000", "0710090900000000",
        "0711000000000000", "070940580f000000", "070940790f000000", "070940ba0f000000",
        "070940eb0f000000", "07137f130f000000", "0712000600000000",
    };
    // Group 1 is the time and group 2 the sixteen hex digits of an eight-byte report. regex_match
    // needs the whole line to fit, so an extra field fails too.
    const std::regex line(
        "\\{\"t_us\": (\\d+), \"dir\": \"feature\", \"data\": \"([0-9a-f]{16})\"\\}");
    const std::vector<std::string> logged = lines(slurp(logPath()));
    ASSERT_EQ(logged.size(), expected.size());
    // Starting at -1 lets the first report have time 0. Equal times pass; only a step backwards
    // fails.
    long long previous = -1;
    for (std::size_t i = 0; i < logged.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(logged[i], match, line)) << logged[i];
        EXPECT_EQ(match[2], expected[i]) << "report " << i;
        const long long t = std::stoll(match[1]);
        EXPECT_GE(t, previous);
        previous = t;
    }
    // Applying leaves the selection at 2 and makes section 6 a copy of profile 2, which is how the
    // program keeps what was last applied.
    EXPECT_EQ(ini::readString(configPath(), "Init", "CurConfig", 5), "2");
    EXPECT_EQ(loadProfile(configPath(), 6, false, UiLanguage::english()),
              loadProfile(configPath(), 2, false, UiLanguage::english()));
    // Pointer speed 4 and wheel speed 4 from SetUp reach the simulated desktop as a mouse speed of
    // 8 and 5 scroll lines.
    EXPECT_EQ(ini::readString(dataDir_ / "simulated-desktop.ini", "Desktop", "MouseSpeed", 8), "8");
    EXPECT_EQ(ini::readString(dataDir_ / "simulated-desktop.ini", "Desktop", "WheelScrollLines", 8),
              "5");
}

TEST_F(DeviceCommands, ApplyWithAProfileNumberSelectsItFirst) {
    ASSERT_EQ(
        run("apply --simulate --profile 4 --report-log '" + logPath().string() + "' " + dataArg()),
        0)
        << errors();
    EXPECT_EQ(ini::readString(configPath(), "Init", "CurConfig", 5), "4");
    const std::vector<std::string> logged = lines(slurp(logPath()));
    ASSERT_EQ(logged.size(), 15u);
    // Index 9 is the first 0709 report, after eight 0710 reports and one 0711. Its third byte is
    // 43 for the level 3 of profile 4, where profile 2 with level 0 gives 40.
    EXPECT_NE(logged[9].find("\"070943580f000000\""), std::string::npos) << logged[9];
}

TEST_F(DeviceCommands, ApplyWithoutAMouseStoresTheProfileAndSaysNothingReachedTheMouse) {
    // Without --simulate the command looks for a real mouse, so status 2 is expected only where
    // none is attached.
    EXPECT_EQ(run("apply --report-log '" + logPath().string() + "' " + dataArg()), 2);
    // Position 0 means that the plug-in request comes before any other message.
    EXPECT_EQ(errors().find("Please plug-in【MIRODEX】USB Mouse\n"), 0u) << errors();
    EXPECT_NE(errors().find("nothing reached the mouse"), std::string::npos) << errors();
    // Only a desktop that took both settings is said to have them.
    const bool refused = errors().find("not set on the desktop") != std::string::npos;
    // Exactly one of the two messages must appear. The test thus holds both on a machine whose
    // desktop takes the settings and on one where they are refused.
    EXPECT_EQ(errors().find("is stored and set on the desktop") == std::string::npos, refused)
        << errors();
    EXPECT_FALSE(fs::exists(logPath()));

    // From here the program speaks Chinese. Profile 3 is made from profile 2 with a fire time of
    // 123 instead of 50, so that the applied copy can be traced to 3 and not to the profile
    // selected before.
    ASSERT_TRUE(ini::writeString(configPath(), "Init", "VER_SEL", "0"));
    MouseProfile third = loadProfile(configPath(), 2, false, UiLanguage::chinese());
    third.fireTime = 123;
    ASSERT_TRUE(saveProfile(configPath(), 3, third));
    EXPECT_EQ(run("apply --profile 3 " + dataArg()), 2);
    EXPECT_EQ(errors().find("请插入【MIRODEX】USB鼠标\n"), 0u) << errors();
    // The selection and the applied copy are stored although the command ends with 2; that status
    // tells only that the mouse was not reached.
    EXPECT_EQ(readCurrentConfig(configPath()), 3);
    const MouseProfile applied =
        loadProfile(configPath(), kAppliedConfig, false, UiLanguage::chinese());
    EXPECT_EQ(applied.fireTime, 123);
    EXPECT_EQ(applied, loadProfile(configPath(), 3, false, UiLanguage::chinese()));
}

TEST_F(DeviceCommands, AProfileThatWouldTakeThePrimaryClickAwayIsNeverSent) {
    // The change is written over the set-up before the command runs, and message is a part of what
    // standard error must then hold.
    struct Case {
        const char* name;
        std::vector<ini::Write> change;
        std::string command;
        const char* message;
    };
    // The first three cases point CurConfig at a section that may not be applied: one that does
    // not exist, text that reads as number 0, and slot 6, which holds the applied copy. The last
    // two turn K0 from 1, the left click, into 2, so no button of profile 2 is left with it; run
    // has to refuse that just as apply does.
    const Case cases[] = {
        {"section missing", {{"Init", "CurConfig", "9999"}}, "apply", "\"Config9999\""},
        {"no number", {{"Init", "CurConfig", "x"}}, "apply", "\"Config0\""},
        {"applied slot", {{"Init", "CurConfig", "6"}}, "apply", "\"Config6\""},
        {"no primary click", {{"Config2", "K0", "2"}}, "apply", "primary click"},
        {"no primary click, run", {{"Config2", "K0", "2"}}, "run", "primary click"},
    };
    const std::string original = slurp(configPath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ini::writeStrings(configPath(), c.change));
        // Taken after the case's own change, so the comparison below sees only what the command
        // wrote.
        const std::string before = slurp(configPath());
        // A log left by an earlier case would otherwise be taken for this one's. The check below
        // accepts an absent log as well as an empty one.
        fs::remove(logPath());
        EXPECT_EQ(
            run(c.command + " --simulate --report-log '" + logPath().string() + "' " + dataArg()),
            1);
        EXPECT_NE(errors().find(c.message), std::string::npos) << errors();
        EXPECT_TRUE(slurp(logPath()).empty()) << "nothing reached the mouse";
        EXPECT_EQ(slurp(configPath()), before) << "config.ini is unchanged";
        // The next case must start from the set-up file, not from this case's change.
        ASSERT_TRUE(replaceFile(configPath(), original));
    }
}

TEST_F(DeviceCommands, ApplyRefusesBadArguments) {
    // "--profile" stands here without its value, and 0 and 6 lie just outside the range 1 to 5.
    // All are usage errors with status 64.
    for (const char* bad :
         {"--profile 0", "--profile 6", "--profile x", "--profile", "extra", "--frobnicate"}) {
        EXPECT_EQ(run(std::string("apply --simulate ") + bad + " " + dataArg()), 64) << bad;
    }
    const std::string before = slurp(configPath());
    // A log in a folder that does not exist is a failure at run time, 1 and not 64. It has to show
    // before the profile is stored, or config.ini would have changed.
    EXPECT_EQ(run("apply --simulate --report-log '" + (dir_.path() / "no" / "log").string() + "' " +
                  dataArg()),
              1);
    EXPECT_EQ(slurp(configPath()), before);
}

TEST_F(DeviceCommands, AReportLogThatCannotBeWrittenFailsTheCommand) {
    // The shipped file, whose factory sections defaults restores.
    fs::copy_file(fs::path(MDX_SOURCE_DIR) / "res/config.ini", configPath(),
                  fs::copy_options::overwrite_existing);
    for (const char* command : {"apply", "defaults"}) {
        EXPECT_EQ(run(std::string(command) + " --simulate --report-log /dev/full " + dataArg()), 1)
            << command;
        // /dev/full opens normally and refuses each write with ENOSPC, so this reaches the error
        // on writing, which a path that cannot be opened would not.
        EXPECT_NE(errors().find("cannot write the report log /dev/full: " +
                                std::string(std::strerror(ENOSPC))),
                  std::string::npos)
            << command << ": " << errors();
    }
}

// A FIFO nobody reads would block the open for ever.
TEST_F(DeviceCommands, AReportLogThatIsNoFileIsRefusedAtOnce) {
    const fs::path fifo = dir_.path() / "log-fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string before = slurp(configPath());
    for (const char* command : {"apply", "defaults"}) {
        EXPECT_EQ(run(std::string(command) + " --simulate --report-log '" + fifo.string() + "' " +
                      dataArg()),
                  1)
            << command;
        EXPECT_NE(errors().find(fifo.string() + " is not a regular file"), std::string::npos)
            << command << ": " << errors();
    }
    // Neither command may have stored anything before it refused the log.
    EXPECT_EQ(slurp(configPath()), before);
}

TEST_F(DeviceCommands, SimDrivesTheRunningSimulatedMouse) {
    // Status 2 stands for no simulated mouse to talk to. After the unplug below the server still
    // answers, and the same command gives 1.
    EXPECT_EQ(run("sim press 0"), 2);
    EXPECT_NE(errors().find("no simulated mouse is running"), std::string::npos) << errors();

    SimulatedMouse mouse;
    ASSERT_TRUE(mouse.sendFeatureReport(std::vector<std::uint8_t>{7, 0x10, 9, 0, 0, 0, 0, 0}));
    // The program finds the socket by this path under XDG_RUNTIME_DIR, which run sets to
    // runtimeDir_. The folder has to exist before the server can bind in it.
    const fs::path socketPath = runtimeDir_ / "mdx-gmouse" / "sim.sock";
    ASSERT_TRUE(ensurePrivateDir(socketPath.parent_path()));
    const Result<std::unique_ptr<SimControlServer>> server =
        SimControlServer::start(mouse, socketPath);
    ASSERT_TRUE(server) << server.message();
    EXPECT_EQ(run("sim press 7"), 0) << errors();
    EXPECT_EQ(run("sim release 7"), 0) << errors();
    // Buttons go from 0 to 7, so 8 is refused, as are unknown verbs, extra words and unknown
    // options.
    for (const char* bad : {"sim", "sim press", "sim press 8", "sim push 1", "sim press 1 2",
                            "sim unplug now", "sim --force press 1"}) {
        EXPECT_EQ(run(bad), 64) << bad;
    }
    // One press and one release are queued; a refused command that reached the mouse would raise
    // the count.
    EXPECT_EQ(mouse.pendingInputReports(), 2u);
    EXPECT_EQ(run("sim unplug"), 0) << errors();
    std::vector<std::uint8_t> report;
    // The two reports were never read, yet an unplugged mouse answers Gone at once.
    EXPECT_EQ(mouse.readInputReport(report), ReadResult::Gone);
    EXPECT_EQ(run("sim press 7"), 1);
    EXPECT_NE(errors().find("unplugged"), std::string::npos) << errors();
}

// The window's side is its single-instance socket; here a stand-in that answers as it does.
TEST_F(DeviceCommands, QuitAsksTheRunningWindowToEnd) {
    EXPECT_EQ(run("quit"), 1);
    EXPECT_NE(errors().find("no window of mdx-gmouse is running"), std::string::npos) << errors();

    const fs::path socketPath =
        runtimeDir_ / "mdx-gmouse" / std::string(window_instance::kSocketFile);
    ASSERT_TRUE(ensurePrivateDir(socketPath.parent_path()));
    sockaddr_un address;
    ASSERT_TRUE(socketAddress(socketPath, address));
    UniqueFd listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(::bind(listening.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
              0);
    // Listening starts before the program does, so its connection waits in the queue even if the
    // thread is late to accept it.
    ASSERT_EQ(::listen(listening.get(), 1), 0);
    for (const char* answer : {"ok\n", "busy\n"}) {
        SCOPED_TRACE(answer);
        std::string request;
        // run blocks until the program ends, and the program waits for an answer, so the window's
        // side needs a thread of its own.
        std::thread window([&] {
            UniqueFd peer(::accept(listening.get(), nullptr, nullptr));
            bool complete = false;
            request = readLine(peer.get(), -1, 64, SocketClock::now() + test::kPatience, complete);
            sendAll(peer.get(), answer);
        });
        const int status = run("quit");
        // The thread writes request by reference; it must have ended before request is read or
        // goes out of scope.
        window.join();
        EXPECT_EQ(request, "quit\n");
        // Only "ok" counts as success. With "busy" the request arrived just the same, but the
        // command reports 1.
        EXPECT_EQ(status, std::string(answer) == "ok\n" ? 0 : 1) << errors();
    }
}

}  // namespace
}  // namespace mdx
