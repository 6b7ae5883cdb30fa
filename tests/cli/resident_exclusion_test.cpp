// One resident program per user: while `run` or the window runs, a second `run` and a window
// start are refused (status 1, naming the running one) and send nothing; one-shot commands are
// not resident and go on.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/resident_process.h"
#include "ini/ini.h"
#include "system/instance_lock.h"
#include "system/runtime_dir.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;

enum class Holder { Run, Window };

// The start words leave out --report-log and --data-dir, which the loop adds; env holds variables
// for the second program only.
struct ExclusionCase {
    const char* name;
    Holder holder;
    std::vector<std::string> start;
    std::vector<std::string> env;
    int status;
    std::string message;  // "%" stands for the holder's process
};

std::string withPid(std::string text, pid_t pid) {
    // Replaces the first "%" only; a text without one comes back unchanged.
    if (const std::size_t at = text.find('%'); at != std::string::npos) {
        text.replace(at, 1, std::to_string(pid));
    }
    return text;
}

TEST(ResidentExclusion, ASecondResidentProgramIsRefused) {
    const std::vector<std::string> window{"QT_QPA_PLATFORM=offscreen"};
    const std::vector<ExclusionCase> cases{
        {"run beside run",
         Holder::Run,
         {"run", "--simulate"},
         {},
         1,
         "mdx-gmouse run: already running (run, process %)"},
        {"run --stay beside run",
         Holder::Run,
         {"run", "--simulate", "--stay"},
         {},
         1,
         "mdx-gmouse run: already running (run, process %)"},
        {"window beside run",
         Holder::Run,
         {"--simulate"},
         window,
         1,
         "mdx-gmouse: already running (run, process %)"},
        {"hidden window beside run",
         Holder::Run,
         {"--simulate", "--hidden"},
         window,
         1,
         "mdx-gmouse: already running (run, process %)"},
        {"run beside the window",
         Holder::Window,
         {"run", "--simulate"},
         {},
         1,
         "mdx-gmouse run: already running (window, process %)"},
        {"show beside run", Holder::Run, {"show"}, {}, 0, ""},
        {"set beside the window", Holder::Window, {"set", "led=off"}, {}, 0, ""},
    };
    for (const ExclusionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A start whose first word is an option has no command, which makes it a window start.
        if (!MDX_BINARY_WINDOW && c.start.front().starts_with("--")) {
            continue;  // a program built without the window takes no window start
        }
        test::ResidentFolder folder;
        ASSERT_TRUE(ini::writeStrings(folder.config(), std::vector<ini::Write>{
                                                           {"Init", "CurConfig", "1"},
                                                           {"Init", "VER_SEL", "1"},
                                                           {"Config1", "K0", "1"},
                                                           {"Config1", "DPI_SET_EN0", "1"},
                                                       }));
        // Right for the window cases, where this process holds the lock and the message has to
        // name it; a `run` holder replaces it below.
        pid_t holderPid = ::getpid();
        std::unique_ptr<InstanceLock> windowLock;
        if (c.holder == Holder::Run) {
            holderPid = folder.startResident();
            // The holder starts up on its own time. Its first logged report shows that it is
            // running; without this wait the second program could get there first.
            ASSERT_TRUE(test::waitUntil([&] { return !folder.loggedReports().empty(); }))
                << test::readFile(folder.residentErrors());
        } else {
            // The window's lock, as a running window holds it, from this process.
            const fs::path runtime = folder.runtime() / "mdx-gmouse";
            // The lock needs its folder, and nothing has created it yet because no program has run
            // in this case.
            ASSERT_TRUE(ensurePrivateDir(runtime).ok());
            // Owned outside the branch, so the lock stays held until the case ends and not just
            // until the branch does.
            windowLock = std::make_unique<InstanceLock>(runtime, InstanceLock::kWindow);
            ASSERT_EQ(windowLock->state(), InstanceLock::State::Held);
        }
        const fs::path secondLog = folder.dir() / "second.jsonl";
        const fs::path errors = folder.dir() / "second.err";
        std::vector<std::string> words = c.start;
        // Only these starts could send reports, so only they get a log; `show` and `set` run
        // without the option.
        const bool sends = words.front() == "run" || words.front() == "--simulate";
        if (sends) {
            words.insert(words.end(), {"--report-log", secondLog.string()});
        }
        words.insert(words.end(), {"--data-dir", folder.data().string()});
        // Waits for the second program to end, so its error text is complete when it is read.
        const int status = test::ResidentFolder::exitStatus(folder.spawn(words, errors, c.env));
        const std::string said = test::readFile(errors);
        EXPECT_EQ(status, c.status) << said;
        if (!c.message.empty()) {
            EXPECT_NE(said.find(withPid(c.message, holderPid)), std::string::npos) << said;
        }
        // Even an empty log would fail: a refused start has to stop before it creates the file.
        EXPECT_FALSE(fs::exists(secondLog)) << "the refused start sent reports";
        if (c.holder == Holder::Run) {
            // With WNOHANG, waitpid returns 0 while the child still runs and its process number
            // once it has ended.
            EXPECT_EQ(::waitpid(holderPid, nullptr, WNOHANG), 0) << "the running one ended";
            ::kill(holderPid, SIGTERM);
            // Waiting here also makes sure that the holder is gone before its folder is. Status 0
            // means that it took SIGTERM as a normal request to stop.
            EXPECT_EQ(test::ResidentFolder::exitStatus(holderPid), 0);
        }
    }
}

}  // namespace
}  // namespace mdx
