// The config.ini delivered with the program.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "profile/factory_defaults.h"
#include "profile/function_table.h"
#include "profile/init_settings.h"
#include "profile/profile_io.h"
#include "source_paths.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

// This is the file in the source tree itself, so tests may only read it; the one that saves works
// on a copy.
const std::filesystem::path kConfig = std::filesystem::path(MDX_SOURCE_DIR) / "res" / "config.ini";

struct Section {
    std::string name;
    MouseProfile profile;
};

// Loads the user profiles and the factory sections into one list, each with its section name, so
// that a failed check can say which section is wrong.
std::vector<Section> deliveredProfiles() {
    std::vector<Section> sections;
    for (int n = 1; n <= kUserProfileCount; ++n) {
        sections.push_back(
            {configSection(n), loadProfile(kConfig, n, false, UiLanguage::chinese())});
    }
    // The factory sections start at 2: the factory state of profile 1 comes from factoryProfile1,
    // which a later test compares with Config1.
    for (int n = 2; n <= kUserProfileCount; ++n) {
        sections.push_back({factorySection(n, UiLanguage::chinese()),
                            loadProfile(kConfig, n, true, UiLanguage::chinese())});
    }
    sections.push_back({factorySection(5, UiLanguage::english()),
                        loadProfile(kConfig, 5, true, UiLanguage::english())});
    return sections;
}

TEST(FactoryConfig, StartsWithProfileOneInEnglish) {
    EXPECT_EQ(readCurrentConfig(kConfig), 1);
    EXPECT_EQ(readUiLanguage(kConfig), UiLanguage::english());
}

TEST(FactoryConfig, EveryProfileIsOneTheInterfaceCouldHaveMade) {
    for (const Section& section : deliveredProfiles()) {
        SCOPED_TRACE(section.name);
        const MouseProfile& p = section.profile;
        bool primaryClick = false;
        for (const ButtonFunction code : p.buttonFunction) {
            // functionInfo answers for an unknown code with the entry of code 0, so the entry's
            // own code is compared as well; otherwise code 1000 would be judged by the wrong
            // entry.
            const Offer offer = functionInfo(code).offer;
            EXPECT_TRUE(code == functionInfo(code).code &&
                        (offer == Offer::MainMenu || offer == Offer::SubMenu))
                << "code " << code << " is not offered by the menus";
            primaryClick = primaryClick || code == kPrimaryClick;
        }
        EXPECT_TRUE(primaryClick);
        // Both bounds are assertions that stop the test, because dpiLevel is the index into
        // dpiEnabled right after them.
        ASSERT_GE(p.dpiLevel, 0);
        ASSERT_LE(p.dpiLevel, 3);
        EXPECT_EQ(p.dpiEnabled[p.dpiLevel], 1) << "dpiLevel names a disabled stage";
        for (int j = 0; j < kDpiStageCount; ++j) {
            // No lower bound is needed for a field that loads as its low 8 bits: -1 reads as 255
            // and fails the upper one. The same holds for the LED, speed and polling fields below,
            // while the wheel, macro mode and fire time fields can be negative and are checked on
            // both sides.
            EXPECT_LE(p.dpiSet[j], 11);
        }
        EXPECT_LE(p.wheelStatus, 1);
        EXPECT_GE(p.wheelStatus, 0);
        EXPECT_LE(p.macroMode, 1);
        EXPECT_GE(p.macroMode, 0);
        EXPECT_LE(p.ledStatus, 3);
        EXPECT_LE(p.pointerSpeed, 9);
        EXPECT_LE(p.wheelSpeed, 9);
        EXPECT_LE(p.pollingRate, 3);
        EXPECT_GE(p.fireTime, 0);
        EXPECT_LE(p.fireTime, 300);
    }
}

TEST(FactoryConfig, UserProfilesStartAsTheirFactoryStateAndDiffer) {
    EXPECT_EQ(loadProfile(kConfig, 1, false, UiLanguage::english()), factoryProfile1(0));
    // Restoring the defaults on an untouched installation must therefore change nothing.
    for (int n = 2; n <= 5; ++n) {
        EXPECT_EQ(loadProfile(kConfig, n, false, UiLanguage::english()),
                  loadProfile(kConfig, n, true, UiLanguage::english()))
            << n;
    }
    // b starts after a, so each pair is compared once: 1 with 2 to 5, then 2 with 3 to 5, down to
    // 4 with 5.
    for (int a = 1; a <= 5; ++a) {
        for (int b = a + 1; b <= 5; ++b) {
            EXPECT_NE(loadProfile(kConfig, a, false, UiLanguage::english()),
                      loadProfile(kConfig, b, false, UiLanguage::english()))
                << "profiles " << a << " and " << b << " are the same";
        }
    }
}

TEST(FactoryConfig, IsWrittenAsWindowsWritesIt) {
    const std::string text = test::readFile(kConfig);
    ASSERT_FALSE(text.empty());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            // The test on i comes first, so an LF at byte 0 is reported without reading before the
            // text.
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at byte " << i;
        }
    }
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // saveProfile of the loaded profile changes no byte: every key is there, in order.
    test::TempDir dir;
    const std::filesystem::path copy = dir / "config.ini";
    std::filesystem::copy_file(kConfig, copy);
    for (int n = 1; n <= 5; ++n) {
        // Each profile is loaded from the copy and saved back into it; the whole text is compared
        // after the last one, so a key that was added, moved or reformatted in any of the five
        // shows up.
        ASSERT_TRUE(saveProfile(copy, n, loadProfile(copy, n, false, UiLanguage::english())));
    }
    EXPECT_EQ(test::readFile(copy), text);
}

}  // namespace
}  // namespace mdx
