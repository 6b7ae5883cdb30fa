/*
 * Exercises the rules that tie an application id to a profile number from 1 to 5, kept as lines of
 * the [AppProfiles] section in config.ini. Most tests write rules through writeAppRule or as a
 * hand-made file, then check what readAppProfiles returns: the rules in file order, one problem
 * text for each ignored line, and the on/off switch from [Options]. Lookups by name go through
 * profileFor on the object that was read. Each test that touches the disk uses its own TempDir, so
 * the tests need no order among themselves.
 */
#include "profile/app_profiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ini/ini.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Ids that the INI reading of a plain key would cut, trim or take for a comment or a section.
TEST(AppProfiles, IdsReadBackAsWritten) {
    // "%41" must not come back as "A" and "100%" ends in a bare percent sign: the file escapes
    // with percent codes, so a percent sign in an id has to survive too.
    const std::vector<std::string> ids = {
        "firefox",    "a=b",          "=leading",     ";comment-like", "[section-like",
        " blank",     "\ttab",        "trailing ",    "100%",          "%41",
        "semi;colon", "Steam App 42", "中文程序.exe", "x=y=z ; w",
    };
    TempDir dir;
    const auto config = dir / "config.ini";
    writeFile(config, "[Init]\r\nCurConfig=1\r\n");
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The numbers cycle through 1 to 5, so each write is valid and neighbouring ids differ:
        // "a=b" at index 1 gets 2, " blank" at index 5 gets 1 again.
        ASSERT_TRUE(writeAppRule(config, ids[i], static_cast<int>(i % 5) + 1)) << ids[i];
    }
    const AppProfiles read = readAppProfiles(config);
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(read.problems.empty()) << read.problems.front();
    ASSERT_EQ(read.rules.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(read.rules[i].id, ids[i]);
        EXPECT_EQ(read.rules[i].profile, static_cast<int>(i % 5) + 1) << ids[i];
    }
    // Each id is one key line, and the other lines are untouched.
    EXPECT_EQ(readFile(config).rfind("[Init]\r\nCurConfig=1\r\n[AppProfiles]\r\nfirefox=1\r\n", 0),
              0u);
    // An equals sign inside an id is stored as %3D; written raw, the line would split at the first
    // one and read as key "a".
    EXPECT_NE(readFile(config).find("\r\na%3Db=2\r\n"), std::string::npos);
}

TEST(AppProfiles, MatchesIgnoringCaseInTheOrderOfTheNames) {
    AppProfiles rules;
    rules.rules = {{"Firefox", 2}, {"steam", 4}, {"game.exe", 5}};
    EXPECT_EQ(rules.profileFor({"FIREFOX", "", "", ""}), 2);
    // The class comes before the executable's name.
    EXPECT_EQ(rules.profileFor({"steam", "x", "", "game.exe"}), 4);
    EXPECT_EQ(rules.profileFor({"", "", "", "GAME.EXE"}), 5);
    // "fire" is only the start of "Firefox": a name has to match a whole id, and neighbouring
    // names are not joined.
    EXPECT_EQ(rules.profileFor({"fire", "foxes", "", ""}), std::nullopt);
    EXPECT_EQ(rules.profileFor({"", "", "", ""}), std::nullopt);
}

TEST(AppProfiles, SettingAgainReplacesTheRuleInAnyCase) {
    TempDir dir;
    const auto config = dir / "config.ini";
    ASSERT_TRUE(writeAppRule(config, "Firefox", 2));
    // The second write finds the rule despite the other case and changes only its number, so the
    // id keeps the spelling of the first write.
    ASSERT_TRUE(writeAppRule(config, "FIREFOX", 3));
    const AppProfiles read = readAppProfiles(config);
    ASSERT_EQ(read.rules.size(), 1u);
    EXPECT_EQ(read.rules[0].id, "Firefox");
    EXPECT_EQ(read.rules[0].profile, 3);

    // The value inside the result tells whether there was a rule to remove; removing an absent one
    // gives false, not an error.
    EXPECT_TRUE(*removeAppRule(config, "firefox"));
    EXPECT_FALSE(*removeAppRule(config, "firefox"));
    EXPECT_TRUE(readAppProfiles(config).rules.empty());
}

TEST(AppProfiles, RefusesBadRulesWithAReason) {
    TempDir dir;
    const auto config = dir / "config.ini";
    // Only a bare number from 1 to 5 passes: signs, blanks and trailing letters are refused, and
    // 99999999999, too big for a 32-bit int, must not wrap into the range.
    for (const char* text : {"0", "6", "text", "", "2x", "+3", " 3", "-1", "99999999999"}) {
        const Result<int> parsed = parseAppProfile(text);
        EXPECT_FALSE(parsed) << text;
        EXPECT_NE(parsed.message().find("profiles are 1 to 5"), std::string::npos);
    }
    EXPECT_EQ(*parseAppProfile("5"), 5);
    EXPECT_FALSE(writeAppRule(config, "game", 0));
    EXPECT_FALSE(writeAppRule(config, "game", 6));
    EXPECT_EQ(writeAppRule(config, "", 1).message(), "the application id is empty");
    EXPECT_NE(writeAppRule(config, std::string(5000, 'a'), 1).message().find("5000"),
              std::string::npos);
    // A line break in the id would turn one rule into two lines of the file.
    EXPECT_FALSE(writeAppRule(config, "two\nlines", 1));
    // Each refusal comes before the file is touched, so none of these writes may create it.
    EXPECT_FALSE(std::filesystem::exists(config));
}

TEST(AppProfiles, HandEditedBadRulesAreIgnoredOneLineEach) {
    TempDir dir;
    const auto config = dir / "config.ini";
    // Five lines are bad: 0, 6, a word, an empty id and an id of 300 letters. GOOD=5 repeats an id
    // in another case and is dropped without a problem text, and the quotes around 4 are not part
    // of the value.
    writeFile(config,
              "[Options]\r\nAppProfiles=1\r\n[AppProfiles]\r\ngood=3\r\nzero=0\r\nsix=6\r\n"
              "word=fast\r\n=4\r\n" +
                  std::string(300, 'L') + "=2\r\nGOOD=5\r\nquoted=\"4\"\r\n");
    const AppProfiles read = readAppProfiles(config);
    EXPECT_TRUE(read.enabled);
    ASSERT_EQ(read.rules.size(), 2u);
    EXPECT_EQ(read.rules[0].id, "good");
    EXPECT_EQ(read.rules[0].profile, 3);  // the first spelling wins, as for any key
    EXPECT_EQ(read.rules[1].id, "quoted");
    EXPECT_EQ(read.rules[1].profile, 4);
    ASSERT_EQ(read.problems.size(), 5u);
    EXPECT_NE(read.problems[0].find("[AppProfiles] zero: \"0\" is not a profile"),
              std::string::npos);
    // Problems keep the order of the file, so index 2 is the "word" line and index 3 the line
    // without an id.
    EXPECT_NE(read.problems[2].find("\"fast\""), std::string::npos);
    EXPECT_NE(read.problems[3].find("empty"), std::string::npos);
}

TEST(AppProfiles, OnAndOff) {
    TempDir dir;
    const auto config = dir / "config.ini";
    // A missing config.ini reads as switched off.
    EXPECT_FALSE(readAppProfiles(config).enabled);
    ASSERT_TRUE(writeAppProfilesEnabled(config, true));
    EXPECT_TRUE(readAppProfiles(config).enabled);
    ASSERT_TRUE(writeAppProfilesEnabled(config, false));
    EXPECT_FALSE(readAppProfiles(config).enabled);
    EXPECT_EQ(readFile(config), "[Options]\r\nAppProfiles=0\r\n");
}

TEST(AppProfiles, TenThousandRules) {
    TempDir dir;
    const auto config = dir / "config.ini";
    std::string file = "[AppProfiles]\r\n";
    for (int i = 0; i < 10000; ++i) {
        file += "app" + std::to_string(i) + "=" + std::to_string(i % 5 + 1) + "\r\n";
    }
    writeFile(config, file);
    // app9999 starts with 9999 % 5 + 1 = 5, so reading 1 below proves that the line was replaced;
    // "new" is the one added rule, which makes 10001.
    ASSERT_TRUE(writeAppRule(config, "app9999", 1));
    ASSERT_TRUE(writeAppRule(config, "new", 2));
    const AppProfiles read = readAppProfiles(config);
    ASSERT_EQ(read.rules.size(), 10001u);
    EXPECT_EQ(read.profileFor({"APP9999"}), 1);
    EXPECT_EQ(read.profileFor({"app4321"}), 2);
    EXPECT_EQ(read.profileFor({"new"}), 2);
    EXPECT_TRUE(*removeAppRule(config, "app0"));
    EXPECT_EQ(readAppProfiles(config).rules.size(), 10000u);
}

}  // namespace
}  // namespace mdx
