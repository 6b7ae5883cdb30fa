/*
 * Checks how mouse profiles and the [Init] settings pass between an INI file and memory. The
 * fixture owns a fresh folder and a config.ini path inside it; no file exists there until a test
 * writes one or a save creates it. Load tests write raw text and compare the resulting
 * MouseProfile, while save tests compare the bytes left on disk, so key order and CRLF line ends
 * are part of the contract. Further tests cover how a profile number, the factory flag and the
 * language select a section, and how the current profile number and language are read and
 * rewritten.
 */
#include "profile/profile_io.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "profile/init_settings.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// The exact text a save of sampleProfile() must produce, so the two have to change together.
// DPI_LEVEL and WHEEL_STATUS are 0 because sampleProfile() leaves those fields at their defaults.
const std::string kAllKeysInOrder =
    "K0=1\r\nK1=2\r\nK2=3\r\nK3=5\r\nK4=4\r\nK5=16\r\nK6=15\r\nK7=13\r\nDPI_LEVEL=0\r\n"
    "WHEEL_STATUS=0\r\nMACRO_MODE2=1\r\nDPI_SET0=4\r\nDPI_SET_EN0=1\r\nDPI_SET1=6\r\n"
    "DPI_SET_EN1=1\r\nDPI_SET2=8\r\nDPI_SET_EN2=0\r\nDPI_SET3=10\r\nDPI_SET_EN3=1\r\n"
    "LED_STATUS=3\r\nDPI_SPEED=4\r\nWHEEL_SPEED=2\r\nUSB_SPEED=2\r\nFIRE_TIME=50\r\n";

// Returns a new object on each call, so a test can alter one copy and build its expectation from
// another.
MouseProfile sampleProfile() {
    MouseProfile p;
    p.buttonFunction = {1, 2, 3, 5, 4, 16, 15, 13};
    p.macroMode = 1;
    p.dpiSet = {4, 6, 8, 10};
    p.dpiEnabled = {1, 1, 0, 1};
    p.ledStatus = 3;
    p.pointerSpeed = 4;
    p.wheelSpeed = 2;
    p.pollingRate = 2;
    p.fireTime = 50;
    return p;
}

class ProfileFile : public ::testing::Test {
  protected:
    // Loads section "Config1" holding just the given lines.
    MouseProfile loadLines(const std::string& lines) {
        // writeFile replaces the whole file, so lines from an earlier call in the same test cannot
        // leak into this load.
        writeFile(config_, "[Config1]\r\n" + lines);
        return loadProfile(config_, 1, false, UiLanguage::chinese());
    }

    // Must stay declared before config_, whose initialiser uses it; members are initialised in
    // declaration order.
    TempDir dir_;
    std::filesystem::path config_ = dir_ / "config.ini";
};

// One line of INI text and the field it should set. The read function widens that field to int, so
// byte-sized fields and signed ones share a table.
struct ValueCase {
    std::string line;
    int (*read)(const MouseProfile&);
    int expected;
};

int button0(const MouseProfile& p) {
    return p.buttonFunction[0];
}
int button3(const MouseProfile& p) {
    return p.buttonFunction[3];
}
int dpiSet0(const MouseProfile& p) {
    return p.dpiSet[0];
}
int dpiSet1(const MouseProfile& p) {
    return p.dpiSet[1];
}
int dpiEnabled2(const MouseProfile& p) {
    return p.dpiEnabled[2];
}
int led(const MouseProfile& p) {
    return p.ledStatus;
}
int pointer(const MouseProfile& p) {
    return p.pointerSpeed;
}
int usb(const MouseProfile& p) {
    return p.pollingRate;
}
int fireTime(const MouseProfile& p) {
    return p.fireTime;
}
int dpiLevel(const MouseProfile& p) {
    return p.dpiLevel;
}
int wheelStatus(const MouseProfile& p) {
    return p.wheelStatus;
}
int macroMode(const MouseProfile& p) {
    return p.macroMode;
}

// A value goes through three steps: its text is cut to a fixed length, the leading number is
// converted, and the result is narrowed to the field. DPI_SET0=123456789012 is cut to 123456789,
// whose low byte is 21. Text without a leading number gives 0. FIRE_TIME=-300 survives whole
// because the sign and three digits just fit in four characters. The DPI_SET_EN keys are reduced
// to 0 or 1 instead of to their low bits, so -3 becomes 1.
TEST_F(ProfileFile, ValuesAreCutToTheirBufferConvertedAndNarrowed) {
    const ValueCase cases[] = {
        {"K0=12345", button0, 1234},  // four characters remain
        {"K0=-1", button0, -1},
        {"K0=  7x", button0, 7},
        {"K3=abc", button3, 0},
        {"K3=", button3, 0},
        {"DPI_SET1=-1", dpiSet1, 255},                         // low 8 bits
        {"DPI_SET0=123456789012", dpiSet0, 123456789 & 0xFF},  // nine characters
        {"DPI_SET_EN2=7", dpiEnabled2, 1},
        {"DPI_SET_EN2=-3", dpiEnabled2, 1},
        {"DPI_SET_EN2=0", dpiEnabled2, 0},
        {"DPI_SET_EN2=x1", dpiEnabled2, 0},
        {"LED_STATUS=300", led, 300 & 0xFF},
        {"DPI_SPEED=256", pointer, 0},
        {"USB_SPEED=+3", usb, 3},
        {"FIRE_TIME=12345", fireTime, 1234},
        {"FIRE_TIME=-300", fireTime, -300},
        {"DPI_LEVEL=99999", dpiLevel, 9999},
        {"WHEEL_STATUS=1", wheelStatus, 1},
        {"MACRO_MODE2=1", macroMode, 1},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.line);
        const MouseProfile p = loadLines(c.line + "\r\n");
        EXPECT_EQ(c.read(p), c.expected);
    }
}

// Comparing whole profiles also covers the fields that have no reader function above.
TEST_F(ProfileFile, ASectionWithOnlyK0LeavesEveryOtherFieldZero) {
    MouseProfile expected;
    expected.buttonFunction[0] = 1;
    EXPECT_EQ(loadLines("K0=1\r\n"), expected);
}

// loadProfile gives no sign of failure: a missing file, a missing section and a section of zeros
// look the same to its caller. hasProfileKeys is the call that can tell whether a section holds
// anything.
TEST_F(ProfileFile, MissingFileOrSectionGivesTheAllZeroProfile) {
    EXPECT_EQ(loadProfile(dir_ / "missing.ini", 1, false, UiLanguage::chinese()), MouseProfile{});
    // K0=1 under another number would show up if the lookup ignored the section name.
    writeFile(config_, "[Config2]\r\nK0=1\r\n");
    EXPECT_EQ(loadProfile(config_, 1, false, UiLanguage::chinese()), MouseProfile{});
}

// A cache that compared only file size and modification time could miss this edit and still return
// 2, so the second load has to see the new bytes.
TEST_F(ProfileFile, AnEditByAnotherProgramIsSeenByTheNextLoad) {
    EXPECT_EQ(loadLines("K0=1\r\nK1=2\r\n").buttonFunction[1], 2);
    writeFile(config_, "[Config1]\r\nK0=1\r\nK1=3\r\n");  // same size, same moment
    EXPECT_EQ(loadProfile(config_, 1, false, UiLanguage::chinese()).buttonFunction[1], 3);
}

// Nothing has written config_ yet, so the save has to create the file and the section header as
// well as the keys.
TEST_F(ProfileFile, SaveIntoANewFileWritesTheTwentyFourKeysInOrder) {
    ASSERT_TRUE(saveProfile(config_, 3, sampleProfile()));
    EXPECT_EQ(readFile(config_), "[Config3]\r\n" + kAllKeysInOrder);
}

// The changed values probe the field ranges: a negative button code, the largest 8-bit value, and
// a fire time that would not fit in 8 bits.
TEST_F(ProfileFile, SaveThenLoadGivesBackTheProfile) {
    MouseProfile p = sampleProfile();
    p.buttonFunction[7] = -5;
    p.dpiSet[1] = 255;
    p.fireTime = 300;
    ASSERT_TRUE(saveProfile(config_, 2, p));
    EXPECT_EQ(loadProfile(config_, 2, false, UiLanguage::chinese()), p);
}

// A save writes the values held in memory, not the text they came from, so 7 returns as 1 and -1
// as 255.
TEST_F(ProfileFile, OddValuesAreWrittenBackNormalised) {
    // Called for the file it leaves behind; the profile it returns is not needed.
    loadLines("DPI_SET_EN2=7\r\nDPI_SET1=-1\r\n");
    const MouseProfile p = loadProfile(config_, 1, false, UiLanguage::chinese());
    ASSERT_TRUE(saveProfile(config_, 1, p));
    const std::string text = readFile(config_);
    EXPECT_NE(text.find("DPI_SET_EN2=1\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("DPI_SET1=255\r\n"), std::string::npos) << text;
}

// K0 and K1 are already present and are overwritten where they stand, and the other 22 keys follow
// them, which gives the full order again. The comment line and the foreign section ahead of them
// must stay byte for byte.
TEST_F(ProfileFile, SaveReplacesValuesInPlaceAndKeepsOtherSections) {
    const std::string other = "; mine\r\n[Other]\r\nkeep=me\r\n";
    writeFile(config_, other + "[Config7]\r\nK0=9\r\nK1=9\r\n");
    ASSERT_TRUE(saveProfile(config_, kTransferConfig, sampleProfile()));
    EXPECT_EQ(readFile(config_), other + "[Config7]\r\n" + kAllKeysInOrder);
}

// Each single-key save is given one value, not a profile, so the differing fireTime in changed has
// no way into the file. The final comparison shows that the other keys still hold what the full
// save wrote.
TEST_F(ProfileFile, SingleKeySavesTouchOnlyTheirKey) {
    ASSERT_TRUE(saveProfile(config_, 4, sampleProfile()));
    MouseProfile changed = sampleProfile();
    changed.dpiLevel = 3;
    changed.pollingRate = 1;
    changed.fireTime = 200;  // not saved by either
    ASSERT_TRUE(saveDpiLevel(config_, 4, changed.dpiLevel));
    ASSERT_TRUE(savePollingRate(config_, 4, changed.pollingRate));
    MouseProfile expected = sampleProfile();
    expected.dpiLevel = 3;
    expected.pollingRate = 1;
    EXPECT_EQ(loadProfile(config_, 4, false, UiLanguage::chinese()), expected);
}

// The file is missing too. The save adds the header and one line, and does not fill in the other
// 23 keys.
TEST_F(ProfileFile, SingleKeySaveIntoAMissingSectionCreatesOnlyThatKey) {
    ASSERT_TRUE(saveDpiLevel(config_, 6, sampleProfile().dpiLevel));
    EXPECT_EQ(readFile(config_), "[Config6]\r\nDPI_LEVEL=0\r\n");
}

// Both kinds of save report failure through their return value and not by an exception. The first
// path has no parent folder, the second names a folder.
TEST_F(ProfileFile, FailedSaveIsReported) {
    EXPECT_FALSE(saveProfile(dir_ / "no-such-folder" / "x.ini", 1, sampleProfile()));
    EXPECT_FALSE(saveDpiLevel(dir_.path(), 1, 0));  // a folder, not a file
}

// The English section applies only when the number is 5 and the setting is exactly 1. Settings 2
// and 255 fall back to CfgReset5, and profile 4 has no English variant.
TEST(ProfileSections, FactorySectionOfProfileFiveDependsOnEnglishExactly) {
    struct Case {
        int number;
        int verSel;
        const char* section;
    };
    const Case cases[] = {
        {5, 1, "CfgReset_EN5"}, {5, 0, "CfgReset5"}, {5, 2, "CfgReset5"},
        {5, 255, "CfgReset5"},  {4, 1, "CfgReset4"}, {2, 0, "CfgReset2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(factorySection(c.number, UiLanguage::fromSetting(c.verSel)), c.section)
            << c.number << " " << c.verSel;
    }
    // Numbers outside 1 to 5 are named in the same way: 0 is what a missing CurConfig yields, and
    // 7 is the transfer section.
    EXPECT_EQ(configSection(0), "Config0");
    EXPECT_EQ(configSection(7), "Config7");
}

// K0 differs in the three sections, so the value loaded tells which one was read. The last call
// shows that English has no effect when the user's own section is asked for.
TEST_F(ProfileFile, LoadFromDefaultsReadsTheFactorySection) {
    writeFile(config_, "[CfgReset5]\r\nK0=5\r\n[CfgReset_EN5]\r\nK0=55\r\n[Config5]\r\nK0=1\r\n");
    EXPECT_EQ(loadProfile(config_, 5, true, UiLanguage::english()).buttonFunction[0], 55);
    EXPECT_EQ(loadProfile(config_, 5, true, UiLanguage::chinese()).buttonFunction[0], 5);
    EXPECT_EQ(loadProfile(config_, 5, true, UiLanguage::fromSetting(2)).buttonFunction[0], 5);
    EXPECT_EQ(loadProfile(config_, 5, false, UiLanguage::english()).buttonFunction[0], 1);
}

// Presence is what counts, not the value: FIRE_TIME=0 is enough, while a known key with an empty
// value, an unknown key, or a key in another section is not.
TEST_F(ProfileFile, HasProfileKeysNeedsAValuedKeyInTheSection) {
    writeFile(config_, "[Config7]\r\nother=1\r\nK0=\r\n[Config1]\r\nK0=1\r\n");
    EXPECT_FALSE(hasProfileKeys(config_, kTransferConfig));
    EXPECT_TRUE(hasProfileKeys(config_, 1));
    writeFile(config_, "[Config7]\r\nFIRE_TIME=0\r\n");
    EXPECT_TRUE(hasProfileKeys(config_, kTransferConfig));
}

// CurConfig is cut to four characters, so 12345 reads as 1234. VER_SEL keeps its low 8 bits: 257
// is 256 + 1 and gives 1, and -255 is -256 + 1 and also gives 1. Absent keys and text that is no
// number give 0.
TEST_F(ProfileFile, InitSettings) {
    struct Case {
        std::string init;
        int currentConfig;
        int verSel;
    };
    const Case cases[] = {
        {"CurConfig=03\r\nVER_SEL=1\r\n", 3, 1},
        {"", 0, 0},
        {"CurConfig=12345\r\nVER_SEL=2\r\n", 1234, 2},
        {"VER_SEL=256\r\n", 0, 0},  // low 8 bits
        {"VER_SEL=257\r\n", 0, 1},
        {"VER_SEL=-255\r\n", 0, 1},
        {"CurConfig=abc\r\nVER_SEL=x\r\n", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.init);
        writeFile(config_, "[Init]\r\n" + c.init);
        EXPECT_EQ(readCurrentConfig(config_), c.currentConfig);
        EXPECT_EQ(readUiLanguage(config_).setting(), c.verSel);
    }
}

TEST_F(ProfileFile, InitSettingsAreWrittenAsDecimal) {
    writeFile(config_, "[Init]\r\nCurConfig=1\r\nVER_SEL=0\r\n[Config1]\r\nK0=1\r\n");
    // This only describes the change; the file is untouched until writeStrings runs. The span
    // points at this variable, so it has to outlive that call.
    const ini::Write curConfig = currentConfigWrite(4);
    ASSERT_TRUE(ini::writeStrings(config_, std::span(&curConfig, 1)));
    ASSERT_TRUE(writeUiLanguage(config_, UiLanguage::english()));
    EXPECT_EQ(readFile(config_), "[Init]\r\nCurConfig=4\r\nVER_SEL=1\r\n[Config1]\r\nK0=1\r\n");
}

// The switch replaces the language's low 8 bits and keeps what else the value holds.
TEST_F(ProfileFile, TheLanguageSwitchKeepsTheOtherBitsOfVerSel) {
    // Each result is the old number with its low byte replaced: 256 switched to 1 becomes 257, and
    // -255, whose low byte is 1, becomes -256 when switched to 0. Text that is no number counts as
    // 0, so x becomes 1.
    const struct {
        const char* before;
        int target;
        const char* after;
    } cases[] = {
        {"2", 0, "0"},     {"2", 1, "1"},       {"256", 1, "257"}, {"256", 0, "256"},
        {"257", 0, "256"}, {"-255", 0, "-256"}, {"x", 1, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + std::to_string(c.target));
        writeFile(config_, std::string("[Init]\r\nVER_SEL=") + c.before + "\r\n");
        ASSERT_TRUE(writeUiLanguage(config_, UiLanguage::fromSetting(c.target)));
        EXPECT_EQ(readFile(config_), std::string("[Init]\r\nVER_SEL=") + c.after + "\r\n");
        EXPECT_EQ(readUiLanguage(config_), UiLanguage::fromSetting(c.target));
    }
    // With the file gone there is no earlier value whose upper bits could be kept.
    std::filesystem::remove(config_);
    ASSERT_TRUE(writeUiLanguage(config_, UiLanguage::english()));
    EXPECT_EQ(readUiLanguage(config_), UiLanguage::english()) << "a missing file gets the key";
}

}  // namespace
}  // namespace mdx
