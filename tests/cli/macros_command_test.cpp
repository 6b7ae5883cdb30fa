/*
 * Runs the macros command of the built program and checks its listings, its choice of file and its
 * errors. Tests save macro sets with the program's own library and let the separate process read
 * them, so the file format is exercised from both sides. run takes standard output through a pipe
 * and sends standard error to a file in the scratch folder, which is replaced by the next run.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "macro/key_codes.h"
#include "macro/macro_file.h"
#include "source_paths.h"
#include "support/recording_notifier.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;

struct CommandRun {
    int status;
    std::string out;
};

// Runs mdx-gmouse with the arguments (already quoted for the shell); standard error goes to
// the file err.
CommandRun run(const std::string& arguments, const fs::path& err) {
    // The arguments reach the shell unchanged, so a path in them needs its own quotes.
    const std::string command =
        std::string(MDX_BINARY) + " macros " + arguments + " 2>'" + err.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    CommandRun result{-1, {}};
    std::array<char, 4096> buffer;
    // The pipe is read to its end before pclose waits for the program; output larger than the pipe
    // holds would otherwise leave it stuck on writing. A read of 0 ends the loop.
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        result.out.append(buffer.data(), n);
    }
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

using test::readFile;

class MacrosCommandTest : public ::testing::Test {
  protected:
    // Saves a set of macros named by names into file.
    void saveSet(const fs::path& file, std::initializer_list<const char16_t*> names) {
        MacroStore store;
        for (const char16_t* name : names) {
            store.createMacro(name);
        }
        // An empty list of names makes no macro, so there is no first slot to fill. Only the first
        // macro gets events and a repeat; the others keep what createMacro gave them.
        if (store.userMacroCount > 0) {
            MacroSlot& slot = store.userMacros[0];
            // The count, not the contents of the slot, decides what is valid: the event at index 2
            // lies past it.
            slot.eventCount = 2;
            setEventAt(slot, 0, {225, kActionPress, 20});
            setEventAt(slot, 1, {225, kActionRelease, 65535});
            setEventAt(slot, 2, {9, kActionPress, 1});  // stale: not listed
            slot.repeatEnabled = 1;
            slot.repeatCount = 3;
        }
        // A fatal failure in a helper ends only the helper; the test that called it still goes on.
        ASSERT_TRUE(saveMacroFile(store, file).ok());
    }

    test::TempDir scratch;
    // dir and err are built from scratch in the order of declaration, so scratch has to stay
    // first.
    const fs::path dir = scratch.path();
    const fs::path err = dir / "stderr.txt";
};

TEST_F(MacrosCommandTest, JsonListsTheValidEvents) {
    // The quotes and the backslash in the first name must be escaped in the output. The second
    // macro shows the values of an untouched one: no repeat, count 1, no events.
    saveSet(dir / "set.dat", {u"Shift \"tap\"\\", u"复制"});
    const CommandRun result = run("--json --file '" + (dir / "set.dat").string() + "'", err);
    EXPECT_EQ(result.status, 0) << readFile(err);
    // Comparing parsed values leaves spacing and the order of keys free.
    EXPECT_EQ(
        nlohmann::json::parse(result.out, nullptr, false),
        nlohmann::json::parse(
            "{\"userMacroCount\": 2, \"macros\": ["
            "{\"name\": \"Shift \\\"tap\\\"\\\\\", \"repeatEnabled\": 1, \"repeatCount\": 3, "
            "\"eventCount\": 2, \"events\": [{\"code\": 225, \"action\": 1, \"delayMs\": 20}, "
            "{\"code\": 225, \"action\": 2, \"delayMs\": 65535}]}, "
            "{\"name\": \"复制\", \"repeatEnabled\": 0, \"repeatCount\": 1, \"eventCount\": 0, "
            "\"events\": []}]}"))
        << result.out;
}

TEST_F(MacrosCommandTest, TextShowsTheEventListLines) {
    // A hand-edited file may hold a name with an escape sequence; it never reaches the terminal.
    saveSet(dir / "set.dat", {u"Shift", u"red\x1b[31m"});
    const CommandRun result = run("--file '" + (dir / "set.dat").string() + "'", err);
    EXPECT_EQ(result.status, 0);
    // A delay has a line of its own beneath its event, and a key is shown by name, 225 as LSHIFT.
    EXPECT_NE(result.out.find("1. Shift  (repeat 3 times, 2 events)\n"
                              "    [↓]LSHIFT\n"
                              "        20ms\n"
                              "    [↑]LSHIFT\n"),
              std::string::npos)
        << result.out;
    // Only the escape character is replaced by U+FFFD. The "[31m" after it stays as harmless text.
    EXPECT_NE(result.out.find("2. red\uFFFD[31m  (0 events)"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
}

TEST_F(MacrosCommandTest, TheDataFolderLanguageChoosesTheFile) {
    // One macro in the English file and two in the Chinese one, so the count alone tells which
    // file was read.
    saveSet(dir / "Macro_EN.dat", {u"english"});
    saveSet(dir / "Macro_CN.dat", {u"中文", u"第二"});
    struct Case {
        std::string config;
        int count;
    };
    // A VER_SEL of 2 gives English as 1 does, and a config.ini without the key gives Chinese.
    const Case cases[] = {
        {"[Init]\r\nVER_SEL=1\r\n", 1},   {"[Init]\r\nVER_SEL=0\r\n", 2},
        {"[Init]\r\nVER_SEL=256\r\n", 2},  // low 8 bits: Chinese
        {"[Init]\r\nVER_SEL=2\r\n", 1},   {"", 2},
    };
    for (const Case& c : cases) {
        test::writeFile(dir / "config.ini", c.config);
        const CommandRun result = run("--json --data-dir '" + dir.string() + "'", err);
        EXPECT_EQ(result.status, 0) << c.config;
        // Output that lacks the count gives -1, which matches neither file.
        EXPECT_EQ(nlohmann::json::parse(result.out, nullptr, false).value("userMacroCount", -1),
                  c.count)
            << c.config << result.out;
    }
}

TEST_F(MacrosCommandTest, ErrorsAndUsage) {
    // A file given by name is read in the language of the set-up (here named by --data-dir).
    CommandRun result{0, {}};
    // The same absent file is asked for twice; only VER_SEL in the data folder differs, and the
    // message has to follow it.
    for (const auto& [setting, message] :
         {std::pair{"0", "找不到配置文件："}, std::pair{"1", "Configuration file not found: "}}) {
        test::writeFile(dir / "config.ini", std::string("[Init]\r\nVER_SEL=") + setting + "\r\n");
        result =
            run("--file '" + (dir / "absent.dat").string() + "' --data-dir '" + dir.string() + "'",
                err);
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.out.empty());
        EXPECT_NE(readFile(err).find(message + (dir / "absent.dat").string()), std::string::npos)
            << readFile(err);
    }

    // The last one lacks the value of --file. Usage errors give 64, where the absent file above
    // gave 1.
    for (const char* arguments : {"--bogus", "extra", "--file"}) {
        result = run(arguments, err);
        EXPECT_EQ(result.status, 64) << arguments;
        EXPECT_NE(readFile(err).find("mdx-gmouse macros: "), std::string::npos) << arguments;
    }
}

}  // namespace
}  // namespace mdx
