// The command line, run as the built program in a temporary folder.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/args.h"
#include "source_paths.h"
#include "support/json_output.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Runs the built program through the shell and judges it by its exit status, its two output
// streams and the files it leaves behind. The fixture makes a temporary folder for each test;
// run() starts one command there, runIn() adds the data folder, and showJson() reads a stored
// profile back through the program itself. Commands share no state but those files, so a test sets
// a scene by running a command or rewriting an INI file, then checks what the next command makes
// of it. Where a test edits config.ini in place, an earlier `show` has to create it first.
struct Outcome {
    // Exit code of the program, or -1 when the shell did not exit normally.
    int status;
    std::string out;
    std::string err;
};

// Profile 1 as a new data folder holds it. It is parsed during static initialisation, so malformed
// text here would end the program before any test starts. The fireTime of 50 is also the
// "FIRE_TIME=50" that the defaults test looks for in an exported file.
const nlohmann::json kFactoryProfile1Json = nlohmann::json::parse(
    R"({"buttonFunction": [1, 2, 3, 5, 4, 16, 15, 13], "dpiLevel": 0, "wheelStatus": 0, )"
    R"("macroMode": 0, "dpiSet": [4, 6, 8, 10], "dpiEnabled": [1, 1, 1, 1], "ledStatus": 0, )"
    R"("pointerSpeed": 4, "wheelSpeed": 2, "pollingRate": 2, "fireTime": 50})");

using test::parsed;

class ProfileCommands : public ::testing::Test {
  protected:
    // The data folder has to exist before the first command: a --data-dir that is missing is an
    // error, as the failure cases below check.
    ProfileCommands() { fs::create_directory(data_); }

    // Runs mdx-gmouse with the words; the per-user folder lies inside the temporary folder.
    Outcome run(const std::vector<std::string>& words) {
        // The cd makes relative file arguments land in the temporary folder. MDX_BINARY has to be
        // a string literal, since it is joined to its neighbours at compile time. Single quotes
        // pass spaces and brackets on unchanged, so no word or path may itself contain a single
        // quote.
        std::string command = "cd '" + dir_.path().string() + "' && env XDG_CONFIG_HOME='" +
                              (dir_ / "xdg").string() + "' '" MDX_BINARY "'";
        for (const std::string& word : words) {
            command += " '" + word + "'";
        }
        // Both files are overwritten by the next run, which is why Outcome carries their text and
        // not their paths.
        command +=
            " >'" + (dir_ / "out.txt").string() + "' 2>'" + (dir_ / "err.txt").string() + "'";
        const int raw = std::system(command.c_str());
        // std::system returns a wait status, not the exit code, so the code has to be unpacked.
        // The -1 equals no real exit code, so a crash fails every status check.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir_ / "out.txt"),
                readFile(dir_ / "err.txt")};
    }
    // The same with --data-dir of the test's data folder.
    Outcome runIn(std::vector<std::string> words) {
        // The list is taken by value, so the caller's words stay as they were. The option goes
        // last, after the command and its own arguments.
        words.push_back("--data-dir");
        words.push_back(data_.string());
        return run(words);
    }
    nlohmann::json showJson(const std::string& profile) {
        // The status check is an EXPECT because ASSERT macros cannot be used in a function that
        // returns a value. Output without a "profile" key gives a null value, and output that is
        // no object is returned as it is, so the caller's comparison fails instead of value()
        // throwing.
        const Outcome shown = runIn({"show", "--json", "--profile", profile});
        EXPECT_EQ(shown.status, 0) << shown.err;
        const nlohmann::json json = parsed(shown.out);
        return json.is_object() ? json.value("profile", nlohmann::json()) : json;
    }

    // Has to stay above data_: members are initialised in the order of declaration, and data_ is
    // built from this path.
    TempDir dir_;
    fs::path data_ = dir_ / "data";
};

TEST_F(ProfileCommands, ShowJsonOfAFreshDataFolderIsTheFactoryProfile) {
    const Outcome shown = runIn({"show", "--json"});
    ASSERT_EQ(shown.status, cli::kExitOk) << shown.err;
    // The whole object is compared, so an additional key fails as well as a wrong value; the order
    // of keys does not matter.
    EXPECT_EQ(parsed(shown.out),
              (nlohmann::json{
                  {"currentConfig", 1}, {"uiLanguage", 1}, {"profile", kFactoryProfile1Json}}));
    EXPECT_TRUE(fs::exists(data_ / "config.ini"));
}

TEST_F(ProfileCommands, ShowReadsTheNamedProfileAsLoadProfileDoes) {
    // Each value tests one reading rule: 03 reads as 3, 256 wraps to 0 in a byte, 12345 is cut to
    // its first four digits, -1 becomes 255, and 7 as an on/off value becomes 1. Keys that are
    // absent read as 0.
    writeFile(data_ / "config.ini",
              "[Init]\r\nCurConfig=03\r\nVER_SEL=256\r\n[Config2]\r\nK0=12345\r\nDPI_SET1=-1\r\n"
              "DPI_SET_EN2=7\r\n");
    // Profile 2 is shown while the current one is 3, so currentConfig has to stay 3: naming a
    // profile does not select it.
    const Outcome shown = runIn({"show", "--profile", "2", "--json"});
    ASSERT_EQ(shown.status, cli::kExitOk) << shown.err;
    EXPECT_EQ(parsed(shown.out),
              parsed(R"({"currentConfig": 3, "uiLanguage": 0, "profile": {"buttonFunction": )"
                     R"([1234, 0, 0, 0, 0, 0, 0, 0], "dpiLevel": 0, "wheelStatus": 0, )"
                     R"("macroMode": 0, "dpiSet": [0, 255, 0, 0], "dpiEnabled": [0, 0, 1, 0], )"
                     R"("ledStatus": 0, "pointerSpeed": 0, "wheelSpeed": 0, "pollingRate": 0, )"
                     R"("fireTime": 0}})"));
}

TEST_F(ProfileCommands, ShowWithoutJsonIsReadable) {
    const Outcome shown = runIn({"show"});
    ASSERT_EQ(shown.status, cli::kExitOk) << shown.err;
    // Only fragments are looked for, so the layout of the text can change without breaking the
    // test.
    EXPECT_NE(shown.out.find("Profile 1"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("primary click"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("English"), std::string::npos) << shown.out;
}

TEST_F(ProfileCommands, WithoutDataDirTheUserFolderIsCreatedOnceAndKept) {
    const fs::path user = dir_ / "xdg" / "mdx-gmouse";
    // Uses run() and not runIn(), so that the program falls back to the folder under
    // XDG_CONFIG_HOME.
    ASSERT_EQ(run({"show"}).status, cli::kExitOk);
    ASSERT_TRUE(fs::exists(user / "config.ini"));
    // These values differ from the factory ones: a second start that filled the folder again would
    // show 1 and 1, while a kept file shows 2 and, as VER_SEL is absent, 0.
    writeFile(user / "config.ini", "[Init]\r\nCurConfig=2\r\n");
    const Outcome shown = run({"show", "--json"});
    EXPECT_EQ(parsed(shown.out).value("currentConfig", -1), 2) << shown.out;
    EXPECT_EQ(parsed(shown.out).value("uiLanguage", -1), 0) << shown.out;
}

TEST_F(ProfileCommands, ExportThenImportCopiesAProfileBetweenSlots) {
    ASSERT_EQ(runIn({"show"}).status, cli::kExitOk);           // fills the data folder
    const Outcome exported = runIn({"export", "office.ini"});  // relative to the working folder
    ASSERT_EQ(exported.status, cli::kExitOk) << exported.err;
    // The section is [Config7] although profile 1 was exported. Its name takes 9 characters and
    // the line end 2, hence 11.
    EXPECT_EQ(readFile(dir_ / "office.ini").substr(0, 11), "[Config7]\r\n");

    const std::string config = readFile(data_ / "config.ini");
    // Makes profile 4 the current one and keeps everything from [Config1] on. The import names no
    // slot, so it has to follow CurConfig. This needs [Init] to come before [Config1] in the file.
    writeFile(data_ / "config.ini",
              "[Init]\r\nCurConfig=4\r\n" + config.substr(config.find("[Config1]")));
    const std::string before = readFile(data_ / "config.ini");
    const Outcome imported = runIn({"import", (dir_ / "office.ini").string()});
    ASSERT_EQ(imported.status, cli::kExitOk) << imported.err;
    EXPECT_EQ(showJson("4"), kFactoryProfile1Json);
    // Without this check, an import that wrote nothing would pass if slot 4 already held the same
    // values.
    EXPECT_NE(readFile(data_ / "config.ini"), before);
}

TEST_F(ProfileCommands, ExportIntoAnExistingFileKeepsItsOtherSections) {
    writeFile(dir_ / "mine.ini", "[Notes]\r\nkeep=this\r\n[Config7]\r\nK0=9\r\n");
    ASSERT_EQ(runIn({"export", (dir_ / "mine.ini").string()}).status, cli::kExitOk);
    const std::string text = readFile(dir_ / "mine.ini");
    // K0 goes from 9 to 1 on its own line, and the section before it keeps its place. Only the
    // start is compared, because the remaining keys of the profile follow.
    EXPECT_EQ(text.find("[Notes]\r\nkeep=this\r\n[Config7]\r\nK0=1\r\n"), 0u) << text;
}

TEST_F(ProfileCommands, DefaultsRestoresProfilesAndMacrosThenAppliesTheCurrentProfile) {
    ASSERT_EQ(runIn({"show"}).status, cli::kExitOk);
    // The factory state is recorded from the program's own output, to be compared again after the
    // damage and the restore.
    std::vector<nlohmann::json> factory;
    for (const char* profile : {"1", "2", "3", "4", "5"}) {
        factory.push_back(showJson(profile));
    }
    const Outcome factoryMacros = runIn({"macros", "--json"});
    ASSERT_EQ(factoryMacros.status, cli::kExitOk) << factoryMacros.err;

    ASSERT_EQ(runIn({"export", (dir_ / "junk.ini").string()}).status, cli::kExitOk);
    std::string junk = readFile(dir_ / "junk.ini");
    // The 12 is the length of "FIRE_TIME=50". The import then puts a fire time of 7 into the
    // current profile, 1.
    junk.replace(junk.find("FIRE_TIME=50"), 12, "FIRE_TIME=7");
    writeFile(dir_ / "junk.ini", junk);
    ASSERT_EQ(runIn({"import", (dir_ / "junk.ini").string()}).status, cli::kExitOk);
    // Proves that the damage took effect; otherwise the checks after `defaults` would pass without
    // any restore.
    ASSERT_NE(showJson("1"), factory[0]);
    // Leaves a macro file that exists but lists no macros, so `defaults` has to replace it and not
    // just create a missing one.
    writeFile(data_ / "Macro_EN.dat", "[Macros]\r\nmacroNum=0\r\n");

    const fs::path log = dir_ / "reports.jsonl";
    const Outcome restored = runIn({"defaults", "--simulate", "--report-log", log.string()});
    ASSERT_EQ(restored.status, cli::kExitOk) << restored.err;
    for (std::size_t n = 0; n < factory.size(); ++n) {
        EXPECT_EQ(showJson(std::to_string(n + 1)), factory[n]) << "profile " << n + 1;
    }
    EXPECT_EQ(showJson("6"), factory[0]) << "the applied profile is the current one, 1";
    EXPECT_EQ(parsed(runIn({"macros", "--json"}).out), parsed(factoryMacros.out));
    const std::string reports = readFile(log);
    // The log has one report per line, and applying one profile takes 15, the same count as in the
    // dpi-stage test.
    EXPECT_EQ(std::count(reports.begin(), reports.end(), '\n'), 15) << reports;
}

// Without a running instance dpi-stage applies the current profile at the new stage, stored as
// the current and the applied profile; a stage that is off changes nothing and sends nothing.
TEST_F(ProfileCommands, DpiStageWithoutAnInstanceAppliesTheProfileAtThatStage) {
    // Fills the data folder too, and prepares the refusal of stage 3 in the second half.
    ASSERT_EQ(runIn({"set", "dpi-on3=off"}).status, cli::kExitOk);
    const fs::path log = dir_ / "reports.jsonl";
    const Outcome switched = runIn({"dpi-stage", "2", "--simulate", "--report-log", log.string()});
    ASSERT_EQ(switched.status, cli::kExitOk) << switched.err;
    const nlohmann::json current = showJson("1");
    // Stages are typed from 1 but stored from 0, so stage 2 is level 1.
    EXPECT_EQ(current["dpiLevel"], 1);
    EXPECT_EQ(showJson("6"), current);
    const auto reportCount = [&] {
        const std::string reports = readFile(log);
        return std::count(reports.begin(), reports.end(), '\n');
    };
    EXPECT_EQ(reportCount(), 15);

    // Taken after the successful switch, so the comparison shows that the refused one left the
    // file untouched.
    const std::string before = readFile(data_ / "config.ini");
    const Outcome off = runIn({"dpi-stage", "3", "--simulate", "--report-log", log.string()});
    EXPECT_EQ(off.status, cli::kExitFailure);
    EXPECT_NE(off.err.find("DPI stage 3 is off in profile 1"), std::string::npos) << off.err;
    EXPECT_EQ(readFile(data_ / "config.ini"), before);
    EXPECT_EQ(reportCount(), 15);
}

// The words are the complete command line: these cases go through run(), so a case that needs the
// data folder names it itself.
struct FailureCase {
    const char* what;
    std::vector<std::string> words;
    int status;
    std::string message = "";  // a part of standard error, when the case checks one
};

TEST_F(ProfileCommands, BadCommandsFailWithAMessage) {
    ASSERT_EQ(runIn({"show"}).status, cli::kExitOk);
    writeFile(dir_ / "not-a-folder", "x");
    writeFile(dir_ / "no-profile.ini", "[Config1]\r\nK0=1\r\n");
    ASSERT_EQ(runIn({"export", (dir_ / "good.ini").string()}).status, cli::kExitOk);
    const std::string good = readFile(dir_ / "good.ini");
    // Copies a valid export with one line replaced, so that each import can fail for that one
    // reason only. The line has to occur in the export, or replace() throws.
    const auto broken = [&](const std::string& name, const std::string& line,
                            const std::string& replacement) {
        std::string text = good;
        text.replace(text.find(line), line.size(), replacement);
        writeFile(dir_ / name, text);
        return (dir_ / name).string();
    };
    const std::string garbage = broken("garbage.ini", "K0=1\r\n", "K0=x\r\n");
    const std::string missing = broken("missing-key.ini", "WHEEL_STATUS=0\r\n", "");
    // Button 1 is the only one with function 1 in the factory profile, so changing it to 2 leaves
    // no primary click.
    const std::string noClick = broken("no-click.ini", "K0=1\r\n", "K0=2\r\n");
    fs::create_directory(dir_ / "a-folder.ini");
    const std::string dataDir = data_.string();
    // A wrong command line or wrong content in an imported file ends with kExitUsage; a file or
    // folder that cannot be used ends with kExitFailure.
    const FailureCase cases[] = {
        {"unknown option", {"show", "--frobnicate"}, cli::kExitUsage},
        {"option without value", {"show", "--profile"}, cli::kExitUsage},
        {"profile out of range",
         {"show", "--profile", "9", "--data-dir", dataDir},
         cli::kExitUsage},
        {"profile not a number", {"show", "--profile", "2x"}, cli::kExitUsage},
        {"extra argument", {"show", "extra"}, cli::kExitUsage},
        {"export without file", {"export", "--data-dir", dataDir}, cli::kExitUsage},
        {"import two files", {"import", "a", "b"}, cli::kExitUsage},
        {"missing data folder",
         {"show", "--data-dir", (dir_ / "missing").string()},
         cli::kExitFailure},
        {"data folder is a file",
         {"show", "--data-dir", (dir_ / "not-a-folder").string()},
         cli::kExitFailure},
        {"export into a missing folder",
         {"export", (dir_ / "missing/x.ini").string(), "--data-dir", dataDir},
         cli::kExitFailure},
        {"export onto a folder",
         {"export", (dir_ / "a-folder.ini").string(), "--data-dir", dataDir},
         cli::kExitFailure},
        {"import a missing file",
         {"import", (dir_ / "missing.ini").string(), "--data-dir", dataDir},
         cli::kExitFailure},
        {"import a folder",
         {"import", (dir_ / "a-folder.ini").string(), "--data-dir", dataDir},
         cli::kExitFailure},
        {"import without Config7",
         {"import", (dir_ / "no-profile.ini").string(), "--data-dir", dataDir},
         cli::kExitUsage,
         "[Config7] K0: the key is missing"},
        {"import a value that is no number",
         {"import", garbage, "--data-dir", dataDir},
         cli::kExitUsage,
         "K0: \"x\" is not a number"},
        {"import a file that lacks a key",
         {"import", missing, "--data-dir", dataDir},
         cli::kExitUsage,
         "WHEEL_STATUS: the key is missing"},
        {"import a profile without a primary click",
         {"import", noClick, "--data-dir", dataDir},
         cli::kExitUsage,
         "no button keeps the primary click"},
    };
    for (const FailureCase& c : cases) {
        // Read anew for each case, so a change is blamed on the command that made it.
        const std::string config = readFile(data_ / "config.ini");
        const Outcome failed = run(c.words);
        EXPECT_EQ(failed.status, c.status) << c.what;
        EXPECT_EQ(failed.err.find("mdx-gmouse "), 0u) << c.what << ": " << failed.err;
        EXPECT_EQ(failed.out, "") << c.what;
        EXPECT_EQ(readFile(data_ / "config.ini"), config) << c.what;
        EXPECT_NE(failed.err.find(c.message), std::string::npos) << c.what << ": " << failed.err;
        // One failed write may be reported once at most. The npos test has to come first, since
        // npos + 1 wraps to 0.
        const std::size_t named = failed.err.find("cannot write");
        EXPECT_TRUE(named == std::string::npos ||
                    failed.err.find("cannot write", named + 1) == std::string::npos)
            << c.what << ": " << failed.err;
    }
}

TEST_F(ProfileCommands, AWriteThatCannotBeDoneLeavesTheOldFile) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "permissions do not stop root";
    }
    ASSERT_EQ(runIn({"show"}).status, cli::kExitOk);
    ASSERT_EQ(runIn({"export", (dir_ / "other.ini").string()}).status, cli::kExitOk);
    std::string other = readFile(dir_ / "other.ini");
    // The changed K1 gives the import something new to write. The 6 counts the line end as two
    // characters.
    writeFile(dir_ / "other.ini", other.replace(other.find("K1=2\r\n"), 6, "K1=21\r\n"));
    const std::string config = readFile(data_ / "config.ini");
    // Both the folder and the file lose write permission, so neither replacing the file nor
    // writing into it can work. Execute permission stays, because without it the files inside
    // could not be reached.
    fs::permissions(data_, fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(data_ / "config.ini", fs::perms::owner_read);
    const Outcome failed = runIn({"import", (dir_ / "other.ini").string()});
    // Restored before the checks, so that the temporary folder can be removed whatever they find.
    fs::permissions(data_, fs::perms::owner_all);
    EXPECT_EQ(failed.status, cli::kExitFailure);
    const std::size_t named = failed.err.find("cannot write " + (data_ / "config.ini").string());
    EXPECT_NE(named, std::string::npos) << failed.err;
    EXPECT_EQ(failed.err.find("cannot write", named + 1), std::string::npos) << failed.err;
    EXPECT_EQ(readFile(data_ / "config.ini"), config);
}

}  // namespace
}  // namespace mdx
