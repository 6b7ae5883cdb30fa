// The refusals that keep a profile without a primary click, or from a broken file, away from the
// mouse and from config.ini.

#include "profile/profile_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profile/profile_io.h"
#include "profile/profile_store.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// All 24 keys of a profile whose buttons are codes 1-8 (button 0 the primary click), with one
// key's line replaced (empty: the key is left out).
std::string profileSection(const std::string& section, const std::string& key = "",
                           const std::string& line = "") {
    std::string text = "[" + section + "]\r\n";
    int index = 0;
    for (std::string_view name : profileKeyNames()) {
        const std::string value = name.starts_with("K") ? std::to_string(++index) : "1";
        if (name != key) {
            text += std::string(name) + "=" + value + "\r\n";
        } else if (!line.empty()) {
            text += line + "\r\n";
        }
    }
    return text;
}

std::string withLine(std::string text, const std::string& line, const std::string& replacement) {
    return text.replace(text.find(line), line.size(), replacement);
}

TEST(CheckSendable, RefusesAMissingSectionAndALostPrimaryClick) {
    TempDir dir;
    const auto config = dir / "config.ini";
    writeFile(config, "[Init]\r\nCurConfig=9999\r\n" + profileSection("Config1") +
                          profileSection("Config2", "K0", "K0=2") + "[Config3]\r\n" +
                          "[CfgReset2]\r\nK0=1\r\n");
    struct Case {
        const char* what;
        int number;
        bool fromDefaults;
        int uiLanguage;
        std::string expected;  // empty: may be sent; else a part of the message
    };
    const Case cases[] = {
        {"complete profile", 1, false, 1, ""},
        {"factory section", 2, true, 1, ""},
        {"number without a section", 9999, false, 1, "\"Config9999\" does not exist"},
        {"missing CurConfig selects profile 0", 0, false, 1, "\"Config0\" does not exist"},
        {"section without keys", 3, false, 1, "\"Config3\" does not exist"},
        {"missing factory section", 4, true, 1, "\"CfgReset4\" does not exist"},
        {"no button with code 1", 2, false, 1, "\"Config2\": no button keeps the primary click"},
        {"in Chinese", 9999, false, 0, "没有配置 \"Config9999\""},
    };
    const std::string before = readFile(config);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MouseProfile profile = loadProfile(config, c.number, c.fromDefaults, c.uiLanguage);
        const Status status =
            checkSendable(config, c.number, c.fromDefaults, profile, c.uiLanguage);
        if (c.expected.empty()) {
            EXPECT_TRUE(status.ok()) << status.message();
            continue;
        }
        ASSERT_FALSE(status.ok());
        EXPECT_NE(status.message().find(c.expected), std::string::npos) << status.message();
        const std::string fix = c.uiLanguage != 0 ? "restore the defaults" : "恢复默认设置";
        EXPECT_NE(status.message().find(fix), std::string::npos) << status.message();
    }
    EXPECT_EQ(readFile(config), before);
}

TEST(CheckSendable, TheWindowsEditedProfileIsWhatCounts) {
    TempDir dir;
    const auto config = dir / "config.ini";
    writeFile(config, profileSection("Config1"));
    ProfileStore store(config);
    store.selectProfile(1);
    EXPECT_TRUE(store.checkCurrentSendable().ok());
    store.profile().update([](MouseProfile& p) { p.buttonFunction[0] = 2; });
    EXPECT_FALSE(store.checkCurrentSendable().ok());
}

TEST(CheckImportable, NamesTheFirstBadKeyAndKeepsEverythingAsItWas) {
    TempDir dir;
    const auto config = dir / "config.ini";
    writeFile(config, "[Init]\r\nCurConfig=2\r\nVER_SEL=1\r\n" + profileSection("Config2"));
    struct Case {
        const char* what;
        std::string file;
        std::string expected;  // empty: imported; else a part of the message
    };
    const Case cases[] = {
        {"complete", profileSection("Config7"), ""},
        {"sign and blanks", profileSection("Config7", "FIRE_TIME", "FIRE_TIME= +40"), ""},
        {"garbage value", profileSection("Config7", "K0", "K0=x"), "K0: \"x\" is not a number"},
        {"digits then junk", profileSection("Config7", "DPI_SET2", "DPI_SET2=4x"),
         "DPI_SET2: \"4x\" is not a number"},
        {"missing key", profileSection("Config7", "LED_STATUS"), "LED_STATUS: the key is missing"},
        {"empty value", profileSection("Config7", "K5", "K5="), "K5: the key is missing"},
        {"first of two bad keys", withLine(profileSection("Config7", "FIRE_TIME"), "K5=6", "K5=z"),
         "K5: \"z\" is not a number"},
        {"no primary click", profileSection("Config7", "K0", "K0=2"),
         "no button keeps the primary click"},
        {"no Config7 section", profileSection("Config1"), "[Config7] K0: the key is missing"},
        {"not an INI file",
         "\x7f"
         "ELF\x01\x02",
         "[Config7] K0: the key is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir / "import.ini";
        writeFile(file, c.file);
        ProfileStore store(config);
        store.loadAtStart();
        const MouseProfile before = store.profile().get();
        const std::string configBefore = readFile(config);

        const Status status = store.importProfile(file);
        EXPECT_EQ(readFile(config), configBefore);
        if (c.expected.empty()) {
            EXPECT_TRUE(status.ok()) << status.message();
            continue;
        }
        ASSERT_FALSE(status.ok());
        EXPECT_NE(status.message().find(c.expected), std::string::npos) << status.message();
        EXPECT_NE(status.message().find(file.string()), std::string::npos) << status.message();
        EXPECT_EQ(store.profile().get(), before);
    }
}

}  // namespace
}  // namespace mdx
