// Starting the calculator and the terminal: the command lists, the user's setting, and a
// detached start without a shell that leaves no child behind.

#include "system/program_launcher.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "ini/ini.h"
#include "support/patience.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;

// Each row compares the whole word list. Blanks and tabs separate words and runs of them count
// once, double quotes group words and are dropped, and an empty pair of quotes still gives a word,
// so a "" b has three. Characters a shell would act on stay plain text: calc; keeps its semicolon
// and $(id) is one word.
TEST(ProgramLauncherTest, SplitsCommandLinesIntoWordsWithoutAShell) {
    struct Case {
        std::string_view text;
        CommandLine words;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"xterm", {"xterm"}},
        {"  foot  --app-id\tscratch ", {"foot", "--app-id", "scratch"}},
        {R"(my-term -e "htop -d 5")", {"my-term", "-e", "htop -d 5"}},
        {R"("/opt/My Apps/calc")", {"/opt/My Apps/calc"}},
        {R"(a "" b)", {"a", "", "b"}},
        {"calc; rm -rf ~ $(id) `x` | y > z",
         {"calc;", "rm", "-rf", "~", "$(id)", "`x`", "|", "y", ">", "z"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitCommandLine(c.text), c.words) << c.text;
    }
}

// The order is what counts here: the setting, then the value of TERMINAL, then the built-in list,
// which runs from x-terminal-emulator to xterm. Both strings go through the same word splitting,
// so each may carry arguments.
TEST(ProgramLauncherTest, TerminalCandidatesStartWithTheSettingThenTERMINAL) {
    const auto candidates = programCandidates(Program::Terminal, "foot -a x", "kitty --single");
    // An assertion rather than an expectation, because the indexes below would read past the end
    // of a shorter list.
    ASSERT_GE(candidates.size(), 4u);
    EXPECT_EQ(candidates[0], (CommandLine{"foot", "-a", "x"}));
    EXPECT_EQ(candidates[1], (CommandLine{"kitty", "--single"}));
    EXPECT_EQ(candidates[2], (CommandLine{"x-terminal-emulator"}));
    EXPECT_EQ(candidates.back(), (CommandLine{"xterm"}));

    const auto plain = programCandidates(Program::Terminal, "", "");
    EXPECT_EQ(plain.front(), (CommandLine{"x-terminal-emulator"}));
    // Each non-empty string adds one candidate and an empty one adds none, so the two lists differ
    // by exactly two.
    EXPECT_EQ(plain.size(), candidates.size() - 2);
}

TEST(ProgramLauncherTest, CalculatorCandidatesIgnoreTERMINAL) {
    const auto candidates = programCandidates(Program::Calculator, "", "kitty");
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates.front(), (CommandLine{"gnome-calculator"}));
    // The third argument is the value of TERMINAL, which must not turn up anywhere in a list of
    // calculators, not just at its front.
    for (const CommandLine& command : candidates) {
        EXPECT_NE(command.front(), "kitty");
    }
    EXPECT_EQ(programCandidates(Program::Calculator, "qalc", "").front(), (CommandLine{"qalc"}));
}

// A folder of fake programs put first on PATH; each writes its arguments and parent pid.
class FakePrograms : public testing::Test {
  protected:
    void SetUp() override {
        // Kept as a copy, since the pointer from getenv may no longer hold the old text after
        // setenv.
        oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        // The fake programs are found first; /bin and /usr/bin still give them a shell.
        setenv("PATH", (folder_.string() + ":/usr/bin:/bin").c_str(), 1);
    }
    // The environment belongs to the whole process, so later tests would otherwise search a
    // deleted folder first.
    void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }

    // The script writes to a .tmp file and renames it when complete, so a reader that sees the
    // .out file sees all of it. The name may include a subfolder, which must exist already: "my
    // tools/calc" reports in "my tools/calc.out".
    void addProgram(const std::string& name) {
        const fs::path program = folder_ / name;
        // The stream is a temporary and closes at the end of this statement. Linux refuses to
        // execute a file that is still open for writing.
        std::ofstream(program) << "#!/bin/sh\n"
                               << "out=\"" << (folder_ / (name + ".out")).string() << "\"\n"
                               << "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done;"
                               << "  printf 'ppid=%s\\n' \"$PPID\"; printf 'cwd=%s\\n' \"$PWD\"; }"
                               << " > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n";
        fs::permissions(program, fs::perms::owner_all);
    }

    // The output of a fake program, once it ran.
    std::string waitForOutput(const std::string& name) {
        // If the file is still absent when the wait ends, the stream cannot open it and the result
        // is an empty string, so the caller's comparison fails rather than this helper.
        const fs::path out = folder_ / (name + ".out");
        test::waitUntil([&] { return fs::exists(out); });
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Looks once and does not wait. To show that a program did not run, call it after waiting for
    // the one that should have run instead.
    bool ran(const std::string& name) { return fs::exists(folder_ / (name + ".out")); }

    test::TempDir scratch_;
    // Must stay below scratch_, because members are initialised in the order of their declaration.
    const fs::path folder_ = scratch_.path();
    std::string oldPath_;
};

TEST_F(FakePrograms, StartsDetachedWithArgumentsTakenLiterally) {
    addProgram("fake-term");
    ASSERT_TRUE(startDetached({"fake-term", "-e", "echo $(id); rm x", "a b"}));
    // No child is left to reap: the program was handed to init (or a subreaper).
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    // ECHILD means the process has no children at all. A child still running would have made
    // waitpid return 0, and an exited one its pid.
    EXPECT_EQ(errno, ECHILD);
    const std::string output = waitForOutput("fake-term");
    // Everything before "ppid=" is the arguments, one per line. The three arguments give three
    // lines, with $(id) and the semicolon unchanged, so no shell has read them.
    EXPECT_EQ(output.substr(0, output.find("ppid=")), "-e\necho $(id); rm x\na b\n");
    // The program's parent must not be this process. The newline ends the number, so that pid 12
    // does not match a parent 123.
    EXPECT_EQ(output.find("ppid=" + std::to_string(getpid()) + "\n"), std::string::npos);
}

TEST_F(FakePrograms, StartsFromAWorkerWhileOtherThreadsRun) {
    // The executor starts programs from its own thread while the reader and the window run.
    addProgram("xcalc");
    std::atomic<bool> busy = true;
    std::thread other([&] {
        // Keeps a second thread running for the whole start. The flag is cleared only after the
        // worker is joined, so the start cannot happen in a process that is otherwise idle.
        while (busy) {
            std::this_thread::yield();
        }
    });
    // A plain bool is enough, because join orders the worker's write before the read below.
    bool started = false;
    std::thread worker([&] { started = startDetached({"xcalc"}); });
    worker.join();
    busy = false;
    other.join();
    EXPECT_TRUE(started);
    waitForOutput("xcalc");
    EXPECT_TRUE(ran("xcalc"));
}

// Covers a bare name looked up on PATH, a full path, an empty command line and a file without
// execute permission. Each must be reported to the caller as false, not discovered later in a
// detached process.
TEST_F(FakePrograms, MissingProgramIsNotStarted) {
    EXPECT_FALSE(startDetached({"no-such-program-mdx"}));
    EXPECT_FALSE(startDetached({(folder_ / "absent").string()}));
    EXPECT_FALSE(startDetached({}));
    // A file that is not executable is not a program.
    std::ofstream(folder_ / "plain") << "text";
    EXPECT_FALSE(startDetached({"plain"}));
}

TEST_F(FakePrograms, LauncherTakesTheSettingFirstAndFallsBackToTheList) {
    const fs::path config = folder_ / "config.ini";
    ASSERT_TRUE(ini::writeString(config, "Programs", "CALCULATOR", "my-calc --basic"));
    addProgram("my-calc");
    // The fallback is present as well, so the first launch really has a choice to make.
    addProgram("xcalc");
    DesktopProgramLauncher launcher(config);
    EXPECT_TRUE(launcher.launch(Program::Calculator));
    EXPECT_EQ(waitForOutput("my-calc").substr(0, 8), "--basic\n");
    EXPECT_FALSE(ran("xcalc"));

    // A setting naming a missing program falls back to the usual calculators.
    ASSERT_TRUE(ini::writeString(config, "Programs", "CALCULATOR", "gone-calc"));
    // The same launcher object must notice the rewritten file, so the setting cannot be remembered
    // from its construction or first launch.
    EXPECT_TRUE(launcher.launch(Program::Calculator));
    waitForOutput("xcalc");
    EXPECT_TRUE(ran("xcalc"));
}

TEST_F(FakePrograms, SettingIsSplitAsWrittenSoQuotesGroupWords) {
    fs::create_directories(folder_ / "my tools");
    addProgram("my tools/calc");
    addProgram("my-calc");
    const std::string spaced = (folder_ / "my tools" / "calc").string();
    struct Case {
        std::string value;  // as written in config.ini
        std::string program;
        std::string arguments;  // one per line
    };
    const Case cases[] = {
        {"\"" + spaced + "\"", "my tools/calc", ""},
        {"\"" + spaced + "\" --basic \"two words\"", "my tools/calc", "--basic\ntwo words\n"},
        {"my-calc \"two words\"", "my-calc", "two words\n"},
        {"my-calc --basic", "my-calc", "--basic\n"},
        {"my-calc", "my-calc", ""},
    };
    const fs::path config = folder_ / "config.ini";
    DesktopProgramLauncher launcher(config);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Three of the cases use my-calc. Without this, waitForOutput would return at once with
        // the text of the case before.
        fs::remove(folder_ / (c.program + ".out"));
        // Writes the raw line instead of calling ini::writeString, so the quotes stand in the file
        // just as the case gives them.
        std::ofstream(config, std::ios::binary) << "[Programs]\r\nCALCULATOR=" << c.value << "\r\n";
        ASSERT_TRUE(launcher.launch(Program::Calculator));
        const std::string output = waitForOutput(c.program);
        // With no arguments the script's first output is "ppid=", so the position is 0 and the
        // compared part is empty.
        EXPECT_EQ(output.substr(0, output.find("ppid=")), c.arguments);
    }
}

TEST_F(FakePrograms, TerminalFromTheEnvironmentBeforeTheUsualOnes) {
    addProgram("env-term");
    addProgram("xterm");
    const char* old = std::getenv("TERMINAL");
    // Copied before setenv for the same reason as PATH in the fixture. The null case is kept
    // apart, so that an unset variable is unset again and not left empty.
    const std::string oldTerminal = old ? old : "";
    setenv("TERMINAL", "env-term --hold", 1);
    DesktopProgramLauncher launcher(folder_ / "missing.ini");
    EXPECT_TRUE(launcher.launch(Program::Terminal));
    if (old) {
        setenv("TERMINAL", oldTerminal.c_str(), 1);
    } else {
        unsetenv("TERMINAL");
    }
    EXPECT_EQ(waitForOutput("env-term").substr(0, 7), "--hold\n");
    // xterm is available too, so its silence shows that the search ended at the first program that
    // started.
    EXPECT_FALSE(ran("xterm"));
}

TEST_F(FakePrograms, NothingToStartIsIgnored) {
    // PATH holds only the empty fake folder: no terminal at all.
    setenv("PATH", folder_.c_str(), 1);
    const char* old = std::getenv("TERMINAL");
    const std::string oldTerminal = old ? old : "";
    // Without the variable, just the built-in names remain, and none of them is in the empty
    // folder. TearDown puts PATH back.
    unsetenv("TERMINAL");
    DesktopProgramLauncher launcher(folder_ / "missing.ini");
    EXPECT_FALSE(launcher.launch(Program::Terminal));
    EXPECT_FALSE(launcher.launch(Program::Calculator));
    if (old) {
        setenv("TERMINAL", oldTerminal.c_str(), 1);
    }
}

}  // namespace
}  // namespace mdx
