/*
 * Exercises ProfileStore, which holds the current profile number, the language and an editable
 * profile in memory, all backed by one config.ini. A test writes the file, calls loadAtStart, acts
 * on the store, and then checks memory and file separately, because edits stay in memory until
 * something saves them. Button 1 serves as a marker: the user sections hold 101 to 105 there, the
 * factory sections other values, so one number shows where a profile came from. The last test lets
 * two threads save into the same file.
 */
#include "profile/profile_store.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "profile/factory_defaults.h"
#include "profile/profile_io.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Factory sections tell themselves apart by K1 (the profile number, 55 for the English 5).
const std::string kFactorySections =
    "[CfgReset2]\r\nK0=1\r\nK1=2\r\nMACRO_MODE2=1\r\n"
    "[CfgReset3]\r\nK0=1\r\nK1=3\r\nDPI_SET_EN0=1\r\n"
    "[CfgReset4]\r\nK0=1\r\nK1=4\r\n"
    "[CfgReset5]\r\nK0=1\r\nK1=5\r\n"
    "[CfgReset_EN5]\r\nK0=1\r\nK1=55\r\n";

class Store : public ::testing::Test {
  protected:
    // Writes [Init], then Config1 to Config5 with K1 = 100 + n, then more. Passing more replaces
    // the factory sections, so a test that wants both has to join them itself.
    void writeConfig(int curConfig, int language, const std::string& more = kFactorySections) {
        std::string text = "[Init]\r\nCurConfig=" + std::to_string(curConfig) +
                           "\r\nVER_SEL=" + std::to_string(language) + "\r\n";
        for (int n = 1; n <= 5; ++n) {
            text += "[Config" + std::to_string(n) + "]\r\nK0=1\r\nK1=" + std::to_string(100 + n) +
                    "\r\nMACRO_MODE2=1\r\n";
        }
        writeFile(config_, text + more);
    }
    // Reads from the file without going through store_, so it shows what was saved and not what is
    // in memory.
    int userButton1(int number) {
        return loadProfile(config_, number, false, UiLanguage::chinese()).buttonFunction[1];
    }

    // Each of these members is initialised from the one before it, so their order matters. The
    // store is built before the test body has written config.ini; reading starts with loadAtStart.
    TempDir dir_;
    std::filesystem::path config_ = dir_ / "config.ini";
    ProfileStore store_{config_};
};

TEST_F(Store, StartReadsInitAndTheCurrentProfile) {
    writeConfig(3, 1);
    store_.loadAtStart();
    EXPECT_EQ(store_.currentConfig(), 3);
    EXPECT_EQ(store_.uiLanguage(), UiLanguage::english());
    EXPECT_EQ(store_.profile().get().buttonFunction[1], 103);
}

// The section name is built from the converted number, so 03 leads to [Config3] and not to
// [Config03].
TEST_F(Store, CurConfigIsReadAsANumber) {
    writeFile(config_, "[Init]\r\nCurConfig=03\r\n[Config3]\r\nK0=33\r\n");
    store_.loadAtStart();
    EXPECT_EQ(store_.currentConfig(), 3);
    EXPECT_EQ(store_.profile().get().buttonFunction[0], 33);
}

TEST_F(Store, KeepRunningIsReadOnceAtStartAndOnlyANonzeroNumberTurnsItOn) {
    const std::pair<const char*, bool> cases[] = {
        {"", false},
        {"[Options]\r\nKeepRunning=1\r\n", true},
        {"[Options]\r\nKeepRunning=2\r\n", true},
        {"[Options]\r\nKeepRunning=0\r\n", false},
        {"[Options]\r\nKeepRunning=yes\r\n", false},
        {"[Init]\r\nKeepRunning=1\r\n", false},  // only in its own section
    };
    for (const auto& [options, on] : cases) {
        writeConfig(1, 1, options);
        // The same store is loaded again for each case, so a false after a true also shows that
        // loading resets the flag.
        store_.loadAtStart();
        EXPECT_EQ(store_.keepRunning(), on) << options;
    }
    writeConfig(1, 1, "[Options]\r\nKeepRunning=1\r\n");
    store_.loadAtStart();
    // No loadAtStart follows this rewrite, so the store must answer from what it read before.
    writeConfig(1, 1, "");
    EXPECT_TRUE(store_.keepRunning()) << "changing the file later changes nothing";
}

// Without the key the number reads as 0, and Config0 is then loaded like any other section; there
// is no fallback to profile 1.
TEST_F(Store, MissingCurConfigSelectsProfileZero) {
    writeFile(config_, "[Config0]\r\nK0=7\r\n[Config1]\r\nK0=1\r\n");
    store_.loadAtStart();
    EXPECT_EQ(store_.currentConfig(), 0);
    EXPECT_EQ(store_.profile().get().buttonFunction[0], 7);
}

// The selection lives in memory only: CurConfig in the file still says 1 after profile 2 is
// selected, as the byte comparison at the end proves.
TEST_F(Store, SelectingAProfileReloadsItAndWritesNothing) {
    writeConfig(1, 0);
    const std::string before = readFile(config_);
    store_.loadAtStart();
    store_.profile().update([](MouseProfile& p) { p.fireTime = 222; });
    store_.selectProfile(1);  // the current one: unsaved changes are dropped
    // The written sections have no FIRE_TIME, so a fresh load gives 0.
    EXPECT_EQ(store_.profile().get().fireTime, 0);
    store_.selectProfile(2);
    EXPECT_EQ(store_.currentConfig(), 2);
    EXPECT_EQ(store_.profile().get().buttonFunction[1], 102);
    EXPECT_EQ(readFile(config_), before);
}

// The applied profile is in Config6. Its values replace the ones in memory except dpiLevel, which
// keeps the 2 set below although Config6 says 0. The selected number stays 2, and Config2 in the
// file does not receive the stage.
TEST_F(Store, HidingTheWindowReturnsToTheAppliedProfileWithTheMousesStage) {
    writeConfig(2, 0, "[Config6]\r\nK0=1\r\nK1=6\r\nDPI_LEVEL=0\r\n");
    store_.loadAtStart();
    store_.profile().update([](MouseProfile& p) { p.dpiLevel = 2; });
    ASSERT_TRUE(store_.returnToAppliedProfile());
    const MouseProfile p = store_.profile().get();
    EXPECT_EQ(p.buttonFunction[1], 6);
    EXPECT_EQ(p.dpiLevel, 2);
    EXPECT_EQ(store_.currentConfig(), 2);
    EXPECT_EQ(loadProfile(config_, 2, false, UiLanguage::chinese()).dpiLevel, 0);
}

// Profile 1 comes from factoryProfile1, which is given the macro mode held in memory; profiles 2
// to 5 are copied from their factory sections. The profile in memory is then replaced by the
// restored current one, so the edit made here does not survive in profile 3.
TEST_F(Store, RestoringDefaultsWritesEveryProfileAndReloadsTheCurrentOne) {
    writeConfig(3, 0);
    store_.loadAtStart();
    store_.profile().update([](MouseProfile& p) { p.macroMode = 1; });
    ASSERT_TRUE(store_.restoreDefaultProfiles());

    EXPECT_EQ(loadProfile(config_, 1, false, UiLanguage::chinese()),
              factoryProfile1(1));  // macroMode kept
    for (int n = 2; n <= 5; ++n) {
        EXPECT_EQ(loadProfile(config_, n, false, UiLanguage::chinese()),
                  loadProfile(config_, n, true, UiLanguage::chinese()))
            << n;
    }
    EXPECT_EQ(store_.profile().get(), loadProfile(config_, 3, true, UiLanguage::chinese()));
    EXPECT_EQ(store_.currentConfig(), 3);
}

TEST_F(Store, RestoringDefaultsTakesProfileFiveByLanguage) {
    struct Case {
        int language;
        int button1;
    };
    // The store learns the language in loadAtStart, so each round writes the file and loads again
    // before restoring.
    for (const Case c : {Case{1, 55}, Case{0, 5}, Case{2, 5}}) {
        writeConfig(1, c.language);
        store_.loadAtStart();
        ASSERT_TRUE(store_.restoreDefaultProfiles());
        EXPECT_EQ(userButton1(5), c.button1) << "language " << c.language;
        EXPECT_EQ(userButton1(4), 4);
    }
}

// Memory and file disagree on purpose. Profile 1 must take the 0 from memory, although its section
// in the file also says 1.
TEST_F(Store, RestoringDefaultsKeepsMacroModeOfMemoryNotOfTheFile) {
    writeConfig(2, 0);
    store_.loadAtStart();
    store_.profile().update([](MouseProfile& p) { p.macroMode = 0; });  // file says 1
    ASSERT_TRUE(store_.restoreDefaultProfiles());
    EXPECT_EQ(loadProfile(config_, 1, false, UiLanguage::chinese()).macroMode, 0);
    EXPECT_EQ(loadProfile(config_, 2, false, UiLanguage::chinese()).macroMode,
              1);  // from CfgReset2
}

// Only CfgReset2 is supplied here. A missing source counts as a profile of zeros, not as a
// failure: the call returns true and the old K0=1 and K1=104 are overwritten.
TEST_F(Store, AMissingFactorySectionRestoresThatProfileAsZeros) {
    writeConfig(4, 0, "[CfgReset2]\r\nK0=1\r\n");
    store_.loadAtStart();
    ASSERT_TRUE(store_.restoreDefaultProfiles());
    EXPECT_EQ(loadProfile(config_, 4, false, UiLanguage::chinese()), MouseProfile{});
    EXPECT_EQ(store_.profile().get(), MouseProfile{});
}

TEST_F(Store, RestoringDefaultsLeavesOtherSectionsAlone) {
    writeConfig(1, 0, kFactorySections + "[Config6]\r\nK0=66\r\n");
    store_.loadAtStart();
    ASSERT_TRUE(store_.restoreDefaultProfiles());
    EXPECT_EQ(loadProfile(config_, 6, false, UiLanguage::chinese()).buttonFunction[0], 66);
    // Position 0 means that [Init] is still the start of the file, with both values unchanged.
    EXPECT_EQ(readFile(config_).find("[Init]\r\nCurConfig=1\r\nVER_SEL=0\r\n"), 0u);
}

// The export takes the profile from memory, so edits that were never saved are included.
TEST_F(Store, ExportThenImportGivesBackTheProfileWithUnsavedChanges) {
    writeConfig(2, 0);
    store_.loadAtStart();
    store_.profile().update([](MouseProfile& p) {
        p.buttonFunction[1] = 2;  // the fixture's 102 is no code a menu stores
        p.fireTime = 120;
        p.dpiEnabled = {1, 0, 7, 1};
    });
    const std::filesystem::path file = dir_ / "mine.ini";
    ASSERT_TRUE(store_.exportProfile(file));
    // Copied before selectProfile replaces the profile in memory. The enabled flag of 7 is written
    // as 1, which is why the expectation differs there.
    MouseProfile expected = store_.profile().get();
    expected.dpiEnabled[2] = 1;

    // Moving to another profile first means that a match can only come from the import.
    store_.selectProfile(3);
    ASSERT_TRUE(store_.importProfile(file).ok());
    EXPECT_EQ(store_.profile().get(), expected);
    EXPECT_EQ(store_.currentConfig(), 3);  // import selects nothing
}

// The old content must remain as an unchanged prefix. The 11 characters compared after it are the
// header's nine plus CR and LF.
TEST_F(Store, ExportIntoConfigIniAddsOnlyConfig7) {
    writeConfig(2, 0);
    const std::string before = readFile(config_);
    store_.loadAtStart();
    ASSERT_TRUE(store_.exportProfile(config_));
    const std::string after = readFile(config_);
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_EQ(after.substr(before.size(), 11), "[Config7]\r\n");
}

// One path exists but lacks the transfer section, the other does not exist. Both must be refused
// before anything in memory changes.
TEST_F(Store, ImportingAFileWithoutConfig7IsRefusedAndKeepsTheProfile) {
    writeConfig(1, 0);
    store_.loadAtStart();
    const MouseProfile before = store_.profile().get();
    for (const std::filesystem::path& file : {config_, dir_ / "missing.ini"}) {
        EXPECT_FALSE(store_.importProfile(file).ok()) << file;
        EXPECT_EQ(store_.profile().get(), before) << file;
    }
}

// Each save changes part of a file that both threads share. If one thread could write back text it
// had read before the other's save, that save would be lost and the last values below would not
// match.
TEST_F(Store, ExecutorSavesAndWindowSavesOfOneFileAreAllKept) {
    writeConfig(2, 0);
    store_.loadAtStart();
    // A second store on the same path with its own memory. The main thread uses only this one
    // while the other thread asks store_ for its number, so the file is what the two threads have
    // in common.
    ProfileStore window(config_);
    window.loadAtStart();
    window.selectProfile(3);
    constexpr int kRounds = 40;
    std::thread executor([&] {
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_TRUE(
                savePollingRate(config_, store_.currentConfig(), static_cast<std::uint8_t>(i % 4)));
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        window.profile().update([i](MouseProfile& p) { p.fireTime = i; });
        EXPECT_TRUE(window.saveCurrentProfile());
    }
    executor.join();
    // The last round is 39, so the rate must be 39 % 4 = 3 and the fire time 39. The 102 shows
    // that saving profile 3 did not damage its neighbour.
    EXPECT_EQ(loadProfile(config_, 2, false, UiLanguage::chinese()).pollingRate, (kRounds - 1) % 4);
    EXPECT_EQ(loadProfile(config_, 2, false, UiLanguage::chinese()).buttonFunction[1], 102);
    EXPECT_EQ(loadProfile(config_, 3, false, UiLanguage::chinese()).fireTime, kRounds - 1);
}

}  // namespace
}  // namespace mdx
