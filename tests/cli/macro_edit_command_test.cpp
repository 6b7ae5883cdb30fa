// The macro editing commands, run as the user runs them, checked through macros --json and the
// bytes of the macro file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "cli/command_run.h"
#include "support/hostile_paths.h"
#include "support/json_output.h"

namespace mdx {
namespace {

using test::CommandFolder;
using test::CommandOutcome;
using test::readFile;
using test::writeFile;

using test::parsed;

// Starts each test with English selected and an empty macro table. Commands run one after another
// on the same folder, so a macro made by one is there for the next.
class MacroEditCommand : public ::testing::Test {
  protected:
    MacroEditCommand() {
        // VER_SEL=1 makes Macro_EN.dat the file that the commands work on, the one that file()
        // names.
        writeFile(folder_.data() / "config.ini", "[Init]\r\nCurConfig=1\r\nVER_SEL=1\r\n");
        writeFile(file(), "[Macros]\r\nmacroNum=0\r\n");
    }

    std::filesystem::path file() const { return folder_.data() / "Macro_EN.dat"; }

    CommandOutcome macros(std::vector<std::string> words) const {
        // The command's name goes in front of the words, and run puts --data-dir after them, so
        // options in words sit between the two.
        words.insert(words.begin(), "macros");
        return folder_.run(words);
    }
    nlohmann::json listed() const { return parsed(macros({"--json"}).out); }

    CommandFolder folder_;
};

TEST_F(MacroEditCommand, StepsTextBecomesEventsAndBack) {
    // Key names are read without regard to case: "c" and "C" both become code 6, and "ctrl"
    // becomes 224. An action of 1 is down and 2 is up.
    const CommandOutcome created =
        macros({"new", "copy", "--steps", "ctrl:down 20, c:down 30, C:UP 20, ctrl:up 15"});
    ASSERT_EQ(created.status, 0) << created.err;
    const nlohmann::json expected = parsed(
        R"({"userMacroCount": 1, "macros": [{"name": "copy", "repeatEnabled": 0,
            "repeatCount": 1, "eventCount": 4, "events": [
            {"code": 224, "action": 1, "delayMs": 20}, {"code": 6, "action": 1, "delayMs": 30},
            {"code": 6, "action": 2, "delayMs": 20}, {"code": 224, "action": 2, "delayMs": 15}]}]})");
    EXPECT_EQ(listed(), expected);
    // The listing prints its own name for each key, so "ctrl" comes back as LCONTROL.
    EXPECT_NE(macros({}).out.find("steps: LCONTROL:down 20, C:down 30, C:up 20, LCONTROL:up 15"),
              std::string::npos);

    // The steps replace the old ones instead of joining them: four events become three. "comma" is
    // spelled out because the sign itself separates steps, and 0 and 65535 are the ends of the
    // delay range.
    ASSERT_EQ(macros({"steps", "1", "lshift:down 5, comma:down 0, L-KEY:up 65535"}).status, 0);
    const nlohmann::json events = listed()["macros"][0]["events"];
    EXPECT_EQ(events, parsed(R"([{"code": 225, "action": 1, "delayMs": 5},
        {"code": 54, "action": 1, "delayMs": 0}, {"code": 240, "action": 2, "delayMs": 65535}])"));

    ASSERT_EQ(macros({"rename", "1", "paste"}).status, 0);
    // A count also switches repeating on. "off" below clears the switch.
    ASSERT_EQ(macros({"repeat", "1", "7"}).status, 0);
    nlohmann::json macro = listed()["macros"][0];
    EXPECT_EQ(macro["name"], "paste");
    EXPECT_EQ(macro["repeatEnabled"], 1);
    EXPECT_EQ(macro["repeatCount"], 7);
    ASSERT_EQ(macros({"repeat", "1", "off"}).status, 0);
    EXPECT_EQ(listed()["macros"][0]["repeatEnabled"], 0);

    ASSERT_EQ(macros({"new", "second"}).status, 0);
    ASSERT_EQ(macros({"delete", "1"}).status, 0);
    // Numbers follow the position in the list, so deleting macro 1 moves "second" up into its
    // place.
    EXPECT_EQ(listed()["macros"][0]["name"], "second");
    EXPECT_EQ(listed()["userMacroCount"], 1);
}

TEST_F(MacroEditCommand, RepeatHeldSetsTheProfilesMacroMode) {
    ASSERT_EQ(macros({"new", "m"}).status, 0);
    ASSERT_EQ(macros({"repeat", "1", "held"}).status, 0);
    // "held" ends up in the profile, here profile 1 as config.ini selects it, and not in the
    // macro's own repeat fields.
    EXPECT_EQ(folder_.profile("1")["macroMode"], 1);
}

TEST_F(MacroEditCommand, ExportThenImportIntoAFreshFolder) {
    ASSERT_EQ(macros({"new", "one", "--steps", "a:down 10, a:up 20"}).status, 0);
    ASSERT_EQ(macros({"new", "two", "--steps", "f12:down 1, f12:up 2"}).status, 0);
    const std::string exported = (folder_.dir() / "mine.dat").string();
    ASSERT_EQ(macros({"export", exported}).status, 0);

    // Unlike the fixture's folder, this one has neither a config.ini nor a macro file at first.
    CommandFolder fresh;
    ASSERT_EQ(fresh.run({"show"}).status, 0);
    const CommandOutcome imported = fresh.run({"macros", "import", exported});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(parsed(fresh.run({"macros", "--json"}).out), listed());
}

TEST_F(MacroEditCommand, ImportJsonOfTheJsonListingRestoresTheFileByteForByte) {
    ASSERT_EQ(macros({"new", "one", "--steps", "a:down 10, a:up 20"}).status, 0);
    // A name outside ASCII and the largest repeat count make the round trip cover more than plain
    // values.
    ASSERT_EQ(macros({"new", "名字", "--steps", "rshift:down 3, rshift:up 4"}).status, 0);
    ASSERT_EQ(macros({"repeat", "2", "65535"}).status, 0);
    const std::string original = readFile(file());
    writeFile(folder_.dir() / "set.json", macros({"--json"}).out);

    // One edit each to the steps, a name and the number of macros, so the import has to put all
    // three back.
    ASSERT_EQ(macros({"steps", "1", "b:down 1"}).status, 0);
    ASSERT_EQ(macros({"rename", "2", "other"}).status, 0);
    ASSERT_EQ(macros({"delete", "1"}).status, 0);
    // If the edits had changed nothing, the comparison at the end would hold even for an import
    // that did nothing.
    ASSERT_NE(readFile(file()), original);
    const CommandOutcome restored = macros({"import-json", (folder_.dir() / "set.json").string()});
    ASSERT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(readFile(file()), original);
}

// A macro file that is there but cannot be read is no empty set: listing, exporting, editing and
// importing over it fail, naming it, and nothing is written; importing such a file leaves the
// macros as they are.
TEST_F(MacroEditCommand, AMacroFileThatCannotBeReadFailsEveryCommand) {
    const std::filesystem::path exported = folder_.dir() / "out.dat";
    const std::filesystem::path source = folder_.dir() / "source.dat";
    const std::filesystem::path good = folder_.dir() / "good.dat";
    writeFile(good, "[Macros]\r\nmacroNum=0\r\n");
    writeFile(folder_.dir() / "good.json", R"({"userMacroCount": 0, "macros": []})");
    // The empty list is the plain text listing. The others cover the JSON listing, export, editing
    // and both imports over the file.
    const std::vector<std::vector<std::string>> commands = {
        {},
        {"--json"},
        {"export", exported.string()},
        {"new", "x"},
        {"delete", "1"},
        {"import", good.string()},
        {"import-json", (folder_.dir() / "good.json").string()}};
    for (const test::HostilePath kind : test::kHostilePaths) {
        // A kind of path that does not hinder the process running the tests would make the
        // commands succeed, so it is passed over.
        if (!test::hostileForThisProcess(kind)) {
            continue;
        }
        const std::string what = test::hostileName(kind);
        test::makeHostile(file(), kind, "[Macros]\r\nmacroNum=0\r\n");
        // symlink_status does not follow a link, so a link replaced by an ordinary file shows as a
        // change of type.
        const auto type = std::filesystem::symlink_status(file()).type();
        for (const auto& words : commands) {
            if (kind == test::HostilePath::DanglingLink && !words.empty() &&
                words[0].starts_with("import")) {
                continue;  // a missing file: an import makes it
            }
            const CommandOutcome result = macros(words);
            EXPECT_EQ(result.status, 1) << what << " " << ::testing::PrintToString(words);
            EXPECT_NE(result.err.find(file().string()), std::string::npos)
                << what << ": " << result.err;
            // A listing that fails must print nothing, not even an empty set, which a script would
            // take for "no macros".
            EXPECT_EQ(result.out, "") << what;
            EXPECT_FALSE(std::filesystem::exists(exported)) << what;
            EXPECT_EQ(std::filesystem::symlink_status(file()).type(), type) << what;
        }

        // Some kinds may not be plain files, hence remove_all. From here the roles change: the
        // macro file is good again and the file to import is the one that cannot be read.
        std::filesystem::remove_all(file());
        writeFile(file(), "[Macros]\r\nmacroNum=0\r\n");
        test::makeHostile(source, kind, "[Macros]\r\nmacroNum=0\r\n");
        const CommandOutcome imported = macros({"import", source.string()});
        EXPECT_EQ(imported.status, 1) << what;
        EXPECT_NE(imported.err.find(source.string()), std::string::npos) << imported.err;
        EXPECT_EQ(readFile(file()), "[Macros]\r\nmacroNum=0\r\n") << what;
    }
}

TEST_F(MacroEditCommand, EveryLimitIsCheckedAndNothingIsWritten) {
    ASSERT_EQ(macros({"new", "first"}).status, 0);
    // Holds 217 steps, one more than the 216 allowed, with down and up in turn.
    std::string steps216;
    // Holds 109 presses and no release. That is well within 216 steps, so only the separate limit
    // of 108 presses can refuse it.
    std::string presses109;
    for (int i = 0; i < 217; ++i) {
        steps216 += (i == 0 ? "" : ", ") + std::string(i % 2 == 0 ? "a:down 1" : "a:up 1");
    }
    for (int i = 0; i < 109; ++i) {
        presses109 += (i == 0 ? "" : ", ") + std::string("a:down 1");
    }
    // 70000 is valid JSON but beyond 65535, the largest repeat count.
    writeFile(folder_.dir() / "bad.json", R"({"macros": [{"name": "x", "repeatEnabled": 0,
        "repeatCount": 70000, "eventCount": 0, "events": []}]})");
    writeFile(folder_.dir() / "broken.json", "{");
    writeFile(folder_.dir() / "empty.dat", "");
    ASSERT_EQ(::mkfifo((folder_.dir() / "fifo").c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string message;
    };
    // Status 64 is for words or JSON content that the command rejects, 1 for a file that cannot be
    // used. Several cases sit one past a limit: a name of 20 letters against 19, a delay or count
    // of 65536 against 65535. An empty message matches any text, so those cases check the status
    // and the prefix alone. /dev/zero never ends, so it has to be refused before it is read.
    const Case cases[] = {
        {{"new", "abcdefghijklmnopqrst"}, 64, "longer than 19"},
        {{"new", "first"}, 64, "exists"},
        {{"new", "x", "--steps", steps216}, 64, "at most 216"},
        {{"new", "x", "--steps", presses109}, 64, "at most 108"},
        {{"steps", "1", "nokey:down 5"}, 64, "step 1 'nokey:down 5'"},
        {{"steps", "1", "a:down 5, a:sideways 5"}, 64, "step 2"},
        {{"steps", "1", "a:down 65536"}, 64, "step 1"},
        {{"steps", "1", "a:down"}, 64, "step 1"},
        {{"steps", "2", "a:down 1"}, 64, "no macro 2"},
        {{"delete", "0"}, 64, ""},
        {{"rename", "1", ""}, 64, "needs a name"},
        {{"repeat", "1", "0"}, 64, "not off, held or a count"},
        {{"repeat", "1", "65536"}, 64, "not off, held or a count"},
        {{"import-json", (folder_.dir() / "bad.json").string()}, 64, "repeatCount"},
        {{"import-json", (folder_.dir() / "broken.json").string()}, 64, "is not valid JSON"},
        {{"import", (folder_.dir() / "absent.dat").string()}, 1, "absent.dat"},
        // Files without a macro table would import as no macros, erasing every macro.
        {{"import", (folder_.dir() / "empty.dat").string()}, 1, "holds no macro table"},
        {{"import", (folder_.data() / "config.ini").string()}, 1, "holds no macro table"},
        {{"import", "/proc/self/status"}, 1, "holds no macro table"},
        {{"import", ""}, 64, "names no file"},
        {{"export", ""}, 64, "names no file"},
        {{"import-json", ""}, 64, "names no file"},
        {{"import-json", folder_.data().string()}, 1, "is a folder, not a file"},
        {{"import-json", (folder_.dir() / "fifo").string()}, 1, "is not a regular file"},
        {{"import-json", "/dev/zero"}, 1, "is not a regular file"},
        {{"--file", "", "new", "x"}, 64, "--file names no file"},
        {{"--file", ""}, 64, "--file names no file"},
        {{"--file", "", "export", (folder_.dir() / "out.dat").string()}, 64, "names no file"},
        {{"--file", folder_.dir().path().string()}, 1, "is a folder"},
        {{"--file", (folder_.dir() / "fifo").string(), "--json"}, 1, "is not a regular file"},
        {{"frobnicate"}, 64, ""},
    };
    for (const Case& c : cases) {
        const std::string what = ::testing::PrintToString(c.words);
        // Read anew for each case, so a failure names the command that wrote.
        const std::string before = readFile(file());
        const CommandOutcome result = macros(c.words);
        EXPECT_EQ(result.status, c.status) << what << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << what << ": " << result.err;
        // Position 0 means that the message begins with the command's name, also for words the
        // parser itself rejects.
        EXPECT_EQ(result.err.find("mdx-gmouse macros"), 0u) << what << ": " << result.err;
        EXPECT_EQ(readFile(file()), before) << what;
    }
    // "first" already takes one place, so eleven more fill all 12 and the next one must be
    // refused.
    for (int i = 2; i <= 12; ++i) {
        ASSERT_EQ(macros({"new", "m" + std::to_string(i)}).status, 0) << i;
    }
    const CommandOutcome full = macros({"new", "thirteenth"});
    EXPECT_EQ(full.status, 64);
    EXPECT_NE(full.err.find("12 macros already"), std::string::npos) << full.err;
}

}  // namespace
}  // namespace mdx
