// The refusals that keep a profile without a primary click, or from a broken file, away from the
// mouse and from config.ini.

#include "profile/profile_check.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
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

// Button codes a menu can store, button 0 the primary click.
constexpr std::array<int, 8> kButtons{1, 2, 3, 4, 5, 6, 11, 12};

// All 24 keys of a profile with kButtons and 1 for every other key, with one key's line replaced
// (empty: the key is left out).
std::string profileSection(const std::string& section, const std::string& key = "",
                           const std::string& line = "") {
    std::string text = "[" + section + "]\r\n";
    std::size_t index = 0;
    for (std::string_view name : profileKeyNames()) {
        // The index moves on for a replaced or omitted button key too, because the value is built
        // before the name is compared. The other buttons keep their codes: leaving out K0 still
        // gives K1=2.
        const std::string value = name.starts_with("K") ? std::to_string(kButtons[index++]) : "1";
        if (name != key) {
            text += std::string(name) + "=" + value + "\r\n";
        } else if (!line.empty()) {
            text += line + "\r\n";
        }
    }
    return text;
}

// The line must occur in the text: otherwise find returns npos and replace throws. Only the first
// occurrence changes.
std::string withLine(std::string text, const std::string& line, const std::string& replacement) {
    return text.replace(text.find(line), line.size(), replacement);
}

TEST(CheckSendable, RefusesAMissingSectionAndALostPrimaryClick) {
    TempDir dir;
    const auto config = dir / "config.ini";
    // Config1 is complete, Config2 has lost its click, Config3 is a header without keys, and
    // CfgReset2 holds K0 alone, which is enough to be sendable.
    writeFile(config, "[Init]\r\nCurConfig=9999\r\n" + profileSection("Config1") +
                          profileSection("Config2", "K0", "K0=2") + "[Config3]\r\n" +
                          "[CfgReset2]\r\nK0=1\r\n");
    struct Case {
        const char* what;
        int number;
        bool fromDefaults;
        UiLanguage uiLanguage;
        std::string expected;  // empty: may be sent; else a part of the message
    };
    const Case cases[] = {
        {"complete profile", 1, false, UiLanguage::english(), ""},
        {"factory section", 2, true, UiLanguage::english(), ""},
        {"number without a section", 9999, false, UiLanguage::english(),
         "\"Config9999\" does not exist"},
        {"missing CurConfig selects profile 0", 0, false, UiLanguage::english(),
         "\"Config0\" does not exist"},
        {"section without keys", 3, false, UiLanguage::english(), "\"Config3\" does not exist"},
        {"missing factory section", 4, true, UiLanguage::english(), "\"CfgReset4\" does not exist"},
        {"no button with code 1", 2, false, UiLanguage::english(),
         "\"Config2\": no button keeps the primary click"},
        {"in Chinese", 9999, false, UiLanguage::chinese(), "没有配置 \"Config9999\""},
    };
    const std::string before = readFile(config);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loading returns a profile even for a section that does not exist, so the profile alone
        // cannot reveal the problem; checkSendable also gets the file and the number to look for
        // the section.
        const MouseProfile profile = loadProfile(config, c.number, c.fromDefaults, c.uiLanguage);
        const Status status =
            checkSendable(config, c.number, c.fromDefaults, profile, c.uiLanguage);
        if (c.expected.empty()) {
            EXPECT_TRUE(status.ok()) << status.message();
            continue;
        }
        ASSERT_FALSE(status.ok());
        EXPECT_NE(status.message().find(c.expected), std::string::npos) << status.message();
        // Each refusal also has to tell the user the way out, in the language of the interface.
        const std::string fix = c.uiLanguage.isEnglish() ? "restore the defaults" : "恢复默认设置";
        EXPECT_NE(status.message().find(fix), std::string::npos) << status.message();
    }
    // Neither loading nor checking may write to config.ini, even when a profile is refused.
    EXPECT_EQ(readFile(config), before);
}

TEST(CheckSendable, TheWindowsEditedProfileIsWhatCounts) {
    TempDir dir;
    const auto config = dir / "config.ini";
    writeFile(config, profileSection("Config1"));
    ProfileStore store(config);
    store.selectProfile(1);
    EXPECT_TRUE(store.checkCurrentSendable().ok());
    // The edit exists only in memory; config.ini still says K0=1. A check that read the file again
    // would let this profile through.
    store.profile().update([](MouseProfile& p) { p.buttonFunction[0] = 2; });
    EXPECT_FALSE(store.checkCurrentSendable().ok());
}

// Imports file into the store of config. Expected empty: the import succeeds; otherwise its
// message holds expected, and neither config.ini nor the profile in memory changed. Returns the
// message.
std::string expectImport(const std::filesystem::path& config, const std::filesystem::path& file,
                         const std::string& expected) {
    ProfileStore store(config);
    store.loadAtStart();
    // Taken after loadAtStart, so the comparison at the end is with the profile of the current
    // configuration, not with that of a fresh store.
    const MouseProfile before = store.profile().get();
    const std::string configBefore = readFile(config);
    const Status status = store.importProfile(file);
    // Checked for success as well: an import changes the profile in memory and leaves config.ini
    // alone.
    EXPECT_EQ(readFile(config), configBefore);
    if (expected.empty()) {
        EXPECT_TRUE(status.ok()) << status.message();
        return status.message();
    }
    EXPECT_FALSE(status.ok());
    EXPECT_NE(status.message().find(expected), std::string::npos) << status.message();
    EXPECT_EQ(store.profile().get(), before);
    return status.message();
}

TEST(CheckImportable, NamesTheFirstBadKeyAndKeepsEverythingAsItWas) {
    TempDir dir;
    const auto config = dir / "config.ini";
    // VER_SEL=1 selects English, so the expected texts below are the English ones.
    writeFile(config, "[Init]\r\nCurConfig=2\r\nVER_SEL=1\r\n" + profileSection("Config2"));
    struct Case {
        const char* what;
        std::string file;
        std::string expected;  // empty: imported; else a part of the message
    };
    // The import reads [Config7] whatever CurConfig says, so a file with only Config1 fails at K0,
    // the first key. An empty value counts as missing, while a plus sign and leading blanks are
    // accepted. With both K5 and FIRE_TIME bad, K5 is named because it comes first in key order.
    // The ELF literal is split because E is a hex digit and would be read as part of the \x7f
    // escape.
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
        const std::string message = expectImport(config, file, c.expected);
        if (!c.expected.empty()) {
            // The message names the file too, whichever key is at fault.
            EXPECT_NE(message.find(file.string()), std::string::npos) << message;
        }
    }
}

// Section "Config7" of the profileSection fixture with the values of some keys changed.
std::string config7With(const std::map<std::string, std::string>& changed) {
    // The fixture has K0=1 and every stage on, so a case that changes one key fails for that key
    // alone.
    std::string text = profileSection("Config7");
    for (const auto& [key, value] : changed) {
        // The line break before the name keeps a key from matching the end of a longer one, and
        // the 1 steps over it. The key must be in the fixture: npos + 1 is 0, and the section
        // header would be overwritten.
        const std::size_t at = text.find("\n" + key + "=") + 1;
        // Replaces up to the carriage return, so the line keeps its CRLF ending.
        text.replace(at, text.find('\r', at) - at, key + "=" + value);
    }
    return text;
}

// What the window could never have stored: each value is checked as it loads (the low 8 bits of
// an 8-bit field, the text cut to its buffer), so the readings of files written on Windows
// still import.
TEST(CheckImportable, RefusesWhatTheWindowCouldNotHaveProduced) {
    TempDir dir;
    const auto config = dir / "config.ini";
    // DPI_LEVEL stays 1 here and so names a stage that is off, yet the message expected is that no
    // stage is on, reported at DPI_SET_EN0.
    const std::map<std::string, std::string> stagesOff{
        {"DPI_SET_EN0", "0"}, {"DPI_SET_EN1", "0"}, {"DPI_SET_EN2", "0"}, {"DPI_SET_EN3", "0"}};
    struct Case {
        const char* what;
        std::map<std::string, std::string> changed;
        std::string expected;  // empty: imported; else a part of the message
        // Written as VER_SEL: 1 gives English messages, 0 Chinese ones.
        int verSel = 1;
    };
    // An 8-bit field is judged by its low 8 bits: 300 - 256 = 44 lies above 11 and is refused, but
    // 267 - 256 = 11 and 259 - 256 = 3 pass. A button code is cut to four characters, so
    // 2147483647 is judged as 2147. The message adds "reads as" only where the loaded value
    // differs from the text. Code 8 lies within 0-54 and is still refused, because it only opens a
    // sub-menu.
    const Case cases[] = {
        {"button code too high", {{"K1", "999"}}, "K1: \"999\" is outside 0-54"},
        {"negative button code", {{"K2", "-5"}}, "K2: \"-5\" is outside 0-54"},
        {"code cut to four digits",
         {{"K3", "2147483647"}},
         "K3: \"2147483647\" reads as 2147, outside 0-54"},
        {"menu group on a button", {{"K4", "8"}}, "K4: 8 is a menu group"},
        {"highest code", {{"K4", "54"}}, ""},
        {"stage 9", {{"DPI_LEVEL", "9"}}, "DPI_LEVEL: \"9\" is outside 0-3"},
        {"wheel state", {{"WHEEL_STATUS", "2"}}, "WHEEL_STATUS: \"2\" is outside 0-1"},
        {"macro mode", {{"MACRO_MODE2", "-1"}}, "MACRO_MODE2: \"-1\" is outside 0-1"},
        {"DPI step past the grid",
         {{"DPI_SET0", "300"}},
         "DPI_SET0: \"300\" reads as 44, outside 0-11"},
        {"negative DPI step", {{"DPI_SET1", "-1"}}, "DPI_SET1: \"-1\" reads as 255, outside 0-11"},
        {"DPI step in its low 8 bits", {{"DPI_SET0", "267"}}, ""},
        {"enable flag other than 0 and 1", {{"DPI_SET_EN2", "7"}}, ""},
        {"LED mode", {{"LED_STATUS", "200"}}, "LED_STATUS: \"200\" is outside 0-3"},
        {"LED mode in its low 8 bits", {{"LED_STATUS", "259"}}, ""},
        {"pointer speed", {{"DPI_SPEED", "99"}}, "DPI_SPEED: \"99\" is outside 0-9"},
        {"wheel lines", {{"WHEEL_SPEED", "-7"}}, "WHEEL_SPEED: \"-7\" reads as 249, outside 0-9"},
        {"report rate", {{"USB_SPEED", "4"}}, "USB_SPEED: \"4\" is outside 0-3"},
        {"negative fire time", {{"FIRE_TIME", "-100"}}, "FIRE_TIME: \"-100\" is outside 0-300"},
        {"fire time too long", {{"FIRE_TIME", "301"}}, "FIRE_TIME: \"301\" is outside 0-300"},
        {"longest fire time", {{"FIRE_TIME", " 300"}}, ""},
        {"no stage on", stagesOff, "DPI_SET_EN0: no DPI stage is on"},
        {"current stage off",
         {{"DPI_LEVEL", "2"}, {"DPI_SET_EN2", "0"}},
         "DPI_LEVEL: the current DPI stage 2 is off (DPI_SET_EN2=0)"},
        {"first bad key in file order", {{"K7", "60"}, {"FIRE_TIME", "-1"}}, "K7: \"60\""},
        {"in Chinese", {{"WHEEL_SPEED", "-7"}}, "WHEEL_SPEED：\"-7\" 读作 249，超出范围 0-9", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir / "import.ini";
        writeFile(file, config7With(c.changed));
        // config.ini is written anew in each round because the language of the messages comes from
        // its VER_SEL.
        writeFile(config, "[Init]\r\nCurConfig=2\r\nVER_SEL=" + std::to_string(c.verSel) + "\r\n" +
                              profileSection("Config2"));
        // Path, section and key text are searched as one string, so their order and spacing are
        // checked too. For a case that must import, the empty string tells expectImport to demand
        // success.
        expectImport(config, file,
                     c.expected.empty() ? "" : file.string() + " [Config7] " + c.expected);
    }
}

TEST(CheckImportable, WindowsReadingsImportAsTheyLoad) {
    TempDir dir;
    const auto file = dir / "import.ini";
    writeFile(file,
              config7With({{"DPI_SET0", "267"}, {"DPI_SET_EN2", "7"}, {"LED_STATUS", "259"}}));
    // There is no config.ini in this folder and nothing was loaded before: the import needs only
    // the file it is given.
    ProfileStore store(dir / "config.ini");
    ASSERT_TRUE(store.importProfile(file).ok());
    const MouseProfile profile = store.profile().get();
    // The profile holds the values as loaded, not as written: 267 - 256 = 11, any enable flag such
    // as 7 becomes 1, and 259 - 256 = 3.
    EXPECT_EQ(profile.dpiSet[0], 11);
    EXPECT_EQ(profile.dpiEnabled[2], 1);
    EXPECT_EQ(profile.ledStatus, 3);
}

}  // namespace
}  // namespace mdx
