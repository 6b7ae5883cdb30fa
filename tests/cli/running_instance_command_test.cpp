// The commands beside a running instance, played by a fake of its bus service on a private bus:
// status and dpi-stage ask it, the commands that edit files write them first and then have it
// read them (and apply), and none of them sends anything to a mouse of its own.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "cli/command_run.h"
#include "ini/ini.h"
#include "support/fake_mouse_service.h"
#include "support/private_bus.h"
#include "support/scoped_env.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;
using Call = test::FakeMouseService::Call;

// Puts a fake service on a private bus in the place of a resident instance and runs commands
// against it, comparing their output and exit status, the calls the service recorded and the
// contents of the data files. The fixture brings its parts up in a fixed order: bus, environment
// variable, data folder, then the service with a made-up state. Tests drive the commands through
// folder_ and look at the other side through service_, which can also be told to refuse a call. A
// report log that must not come into being shows that a command drove no mouse itself.
class RunningInstanceCommands : public testing::Test {
  protected:
    // A failed ASSERT here keeps the test body from running, so the tests may use service_ without
    // checking it first.
    void SetUp() override {
        ASSERT_FALSE(bus_.address().empty());
        // The data folder exists before the service watches its files.
        ASSERT_EQ(folder_.run({"show"}).status, 0);
        // The order of this list gives the index into a call's files: 0 is config.ini, 1 the macro
        // file. The list named watched further down has to keep the same order.
        service_.emplace(bus_.address(),
                         std::vector<fs::path>{folder_.config(), folder_.data() / "Macro_EN.dat"});
        ASSERT_TRUE(service_->ok()) << service_->error();
        // Profile 3 and stage 2 are the fake's own state. An "apply" without a number is expected
        // to ask for profile 3, the one given here.
        service_->setState({.currentProfile = 3,
                            .dpiStage = 2,
                            .dpi = 1600,
                            .connected = true,
                            .language = UiLanguage::chinese()});
    }

    // Handed to commands that could drive a mouse. The file would appear if one of them sent
    // reports itself.
    fs::path reportLog() const { return folder_.dir() / "reports.jsonl"; }

    // Members are built from top to bottom and destroyed in reverse, so the bus is there before
    // its address is read and outlives the service connected to it.
    test::PrivateBus bus_;
    test::ScopedEnv busAddress_{"DBUS_SESSION_BUS_ADDRESS", bus_.address()};
    test::CommandFolder folder_;
    // Optional because the service can start only after SetUp has filled the data folder, and
    // because a test takes it off the bus with reset().
    std::optional<test::FakeMouseService> service_;
};

TEST_F(RunningInstanceCommands, StatusPrintsTheInstancesProperties) {
    const test::CommandOutcome text = folder_.runBare({"status"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out,
              "Current profile: 3\nDPI stage: 2 (1600 DPI)\nMouse: connected\n"
              "Interface language: cn\n");
    const test::CommandOutcome json = folder_.runBare({"status", "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out, R"({"running":true,"currentProfile":3,"dpiStage":2,"dpi":1600,)"
                        R"("connected":true,"language":"cn"})"
                        "\n");
    // Reading the state leaves no entry among the recorded calls, so status must not have asked
    // for a reload, an apply or a stage switch.
    EXPECT_TRUE(service_->calls().empty());
}

TEST_F(RunningInstanceCommands, StatusWithoutAnInstanceEndsWithStatus3) {
    // The bus itself stays up here, so the command connects and finds nobody offering the service.
    // The second half covers the other way to fail, where the connection cannot be made.
    service_.reset();
    const test::CommandOutcome onBus = folder_.runBare({"status", "--json"});
    EXPECT_EQ(onBus.status, 3);
    EXPECT_EQ(onBus.out, "{\"running\":false}\n");
    // No session bus at all: nothing runs either.
    const test::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    const test::CommandOutcome text = folder_.runBare({"status"});
    EXPECT_EQ(text.status, 3);
    EXPECT_EQ(text.out, "No window or `mdx-gmouse run` of yours is running.\n");
}

// A bus that takes the connection and never answers counts as no instance, after a short wait
// rather than sd-bus's long one.
TEST_F(RunningInstanceCommands, ASilentBusCountsAsNoInstance) {
    const fs::path socketPath = folder_.dir() / "silent-bus";
    const UniqueFd listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listening.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Nothing ever calls accept. The kernel still completes a client's connect while the backlog
    // has room, so the command gets its connection and then waits for an answer that never comes.
    ASSERT_EQ(::listen(listening.get(), 8), 0);
    const test::ScopedEnv silent("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socketPath.string());
    const test::CommandOutcome status = folder_.runBare({"status", "--json"});
    EXPECT_EQ(status.status, 3);
    EXPECT_EQ(status.out, "{\"running\":false}\n");
}

TEST_F(RunningInstanceCommands, DpiStageGoesThroughTheService) {
    const std::string before = test::readFile(folder_.config());
    // The mouse options are a trap: had the command switched the stage itself, its simulated mouse
    // would have written the report log.
    const test::CommandOutcome set =
        folder_.run({"dpi-stage", "4", "--simulate", "--report-log", reportLog().string()});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out, "The running instance switched profile 3 to DPI stage 4 (1600 DPI).\n");
    EXPECT_EQ(service_->calls(), (std::vector<Call>{{"SetDpiStage", 4, {}}}));
    // The instance stores it and owns the mouse.
    EXPECT_EQ(test::readFile(folder_.config()), before);
    EXPECT_FALSE(fs::exists(reportLog()));

    // From here on the fake answers SetDpiStage with this error. The command has to pass the
    // message on behind its own prefix and end with 1, without falling back to writing config.ini.
    service_->refuse("SetDpiStage", mouse_bus::kErrorStageOff, "DPI stage 3 of profile 3 is off");
    const test::CommandOutcome refused = folder_.run({"dpi-stage", "3"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "mdx-gmouse dpi-stage: DPI stage 3 of profile 3 is off\n");
    EXPECT_EQ(test::readFile(folder_.config()), before);
}

// Each edit reaches the files before the instance is told, and the instance gets the calls that
// make it show and send what the files hold.
TEST_F(RunningInstanceCommands, EditsWriteTheFilesThenTellTheInstance) {
    const fs::path profileFile = folder_.dir() / "profile.ini";
    ASSERT_EQ(folder_.run({"export", profileFile.string()}).status, 0);
    // Stores another first DPI value in the exported file, so that importing it has something to
    // change in config.ini.
    ASSERT_TRUE(
        ini::writeStrings(profileFile, std::vector<ini::Write>{{"Config7", "DPI_SET0", "0"}}));
    // A macro file outside the data folder is none of the instance's business: the case that edits
    // it expects no call and no change to the watched files.
    const fs::path otherMacros = folder_.dir() / "other.dat";
    fs::copy_file(folder_.data() / "Macro_EN.dat", otherMacros);
    const std::vector<fs::path> watched = {folder_.config(), folder_.data() / "Macro_EN.dat"};

    struct Case {
        std::vector<std::string> words;
        std::vector<Call> calls;
        int changed;  // the watched file the command changes, or -1
        std::string said;
    };
    // The cases share one folder and run in this order, so each starts from what the earlier ones
    // left. "language en", for instance, changes config.ini because "language cn" came before it.
    // An edit with --apply expects ApplyProfile alone, with no Reload ahead of it.
    const std::vector<Case> cases = {
        {{"apply"}, {{"ApplyProfile", 3, {}}}, -1, "The running instance applied profile 3.\n"},
        {{"apply", "--profile", "5"}, {{"ApplyProfile", 5, {}}}, -1, ""},
        {{"set", "dpi1=4800"},
         {{"Reload", {}, {}}},
         0,
         "The running instance has read the change.\n"},
        {{"set", "--profile", "4", "wheel=standard", "--apply"},
         {{"ApplyProfile", 4, {}}},
         0,
         "The running instance applied profile 4.\n"},
        {{"import", profileFile.string()}, {{"Reload", {}, {}}}, 0, ""},
        {{"defaults"}, {{"Reload", {}, {}}}, 0, ""},
        {{"language", "cn"},
         {{"Reload", {}, {}}},
         0,
         "The interface language is now Chinese; the running instance has switched to it.\n"},
        {{"language", "en"}, {{"Reload", {}, {}}}, 0, ""},
        {{"macros", "new", "Sprint"}, {{"Reload", {}, {}}}, 1, ""},
        {{"macros", "repeat", "1", "held"}, {{"Reload", {}, {}}}, 0, ""},
        {{"macros", "--file", otherMacros.string(), "new", "Elsewhere"}, {}, -1, ""},
        {{"macros"}, {}, -1, ""},
        {{"show"}, {}, -1, ""},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& word : c.words) {
            line += word + " ";
        }
        SCOPED_TRACE(line);
        std::vector<std::string> before;
        for (const fs::path& file : watched) {
            before.push_back(test::readFile(file));
        }
        // The service keeps its calls from case to case; this count marks where the calls of the
        // present case begin.
        const std::size_t earlier = service_->calls().size();
        std::vector<std::string> words = c.words;
        // Picks the commands that get the mouse options. For "set" it looks at the last word, so a
        // case has to put --apply at the end.
        const bool takesMouse = words.front() == "apply" || words.front() == "defaults" ||
                                (words.front() == "set" && words.back() == "--apply");
        if (takesMouse) {
            words.insert(words.end(), {"--simulate", "--report-log", reportLog().string()});
        }
        const test::CommandOutcome outcome = folder_.run(words);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        const std::vector<Call> all = service_->calls();
        const std::vector<Call> made(all.begin() + static_cast<std::ptrdiff_t>(earlier), all.end());
        // The expected calls carry no file contents although the recorded ones do, so this
        // equality covers the call and its argument; the contents are compared separately below.
        EXPECT_EQ(made, c.calls);
        // The first check proves that the command changed the file, the last that the copy taken
        // at the first call already equals the final text. A command that called first and wrote
        // afterwards would leave the old text in that copy.
        if (c.changed >= 0) {
            const std::string after = test::readFile(watched[c.changed]);
            EXPECT_NE(after, before[c.changed]);
            // Written in full before the instance was told.
            ASSERT_FALSE(made.empty());
            EXPECT_EQ(made.front().files[c.changed], after);
        }
        EXPECT_NE(outcome.out.find(c.said), std::string::npos) << outcome.out;
        // The instance owns the mouse: the command sends nothing itself.
        EXPECT_FALSE(fs::exists(reportLog()));
    }
}

// A refusal does not undo the edit: the command ends with 1, yet config.ini keeps the new value.
// 400 is the second DPI value after 200 and is stored as 1, counting from 0.
TEST_F(RunningInstanceCommands, ARefusedReloadFailsAndSaysTheFilesAreWritten) {
    service_->refuse("Reload", mouse_bus::kErrorFailed, "config.ini cannot be read");
    const test::CommandOutcome set = folder_.run({"set", "dpi1=400"});
    EXPECT_EQ(set.status, 1);
    EXPECT_EQ(set.err,
              "mdx-gmouse set: the files are written, but the running instance did not read "
              "them: config.ini cannot be read\n");
    // The refused call is recorded too, and exactly one entry means that the command did not try
    // again.
    EXPECT_EQ(service_->calls(), (std::vector<Call>{{"Reload", {}, {}}}));
    EXPECT_NE(test::readFile(folder_.config()).find("DPI_SET0=1"), std::string::npos);
}

}  // namespace
}  // namespace mdx
