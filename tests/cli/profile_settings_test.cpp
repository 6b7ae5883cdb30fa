// Every setting of `set` reaches the INI key of its own field, and what it accepts is what an
// import of the written file accepts back.

#include "cli/profile_settings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "profile/profile_fields.h"
#include "profile/profile_io.h"

namespace mdx {
namespace {

// Every button assignable, button 1 the primary click, every stage on, stage 1 current.
MouseProfile editableProfile() {
    MouseProfile profile;
    // These values differ from what the cases below set, for example 3 on button 3 against 0: an
    // assignment that equals the starting value would show no changed key.
    profile.buttonFunction = {kPrimaryClick, 2, 3, 4, 5, 6, 11, 12};
    profile.dpiSet = {1, 2, 3, 4};
    profile.dpiEnabled = {1, 1, 1, 1};
    return profile;
}

// The INI keys whose written value differs between the two profiles.
std::set<std::string> changedKeys(const MouseProfile& before, const MouseProfile& after) {
    // Both lists are built for slot 1, so only values can differ. Comparing by index relies on
    // profileWrites giving the same keys in the same order for every profile.
    const std::vector<ini::Write> was = profileWrites(1, before);
    const std::vector<ini::Write> is = profileWrites(1, after);
    std::set<std::string> keys;
    for (std::size_t i = 0; i < was.size(); ++i) {
        if (was[i].value != is[i].value) {
            keys.insert(was[i].key);
        }
    }
    return keys;
}

// The value is the one stored, not the one typed: dpi1=200 ends as 0, dpi-stage=4 as 3 and
// pointer-speed=10 as 9.
struct Written {
    std::string assignment;
    std::string key;
    std::string value;
};

// The lowest and highest value of each setting as typed, and the key and number it ends as.
const std::vector<Written> kWritten{
    {"button3=0", "K2", "0"},
    {"button8=54", "K7", "54"},
    {"dpi1=200", "DPI_SET0", "0"},
    {"dpi4=4800", "DPI_SET3", "11"},
    {"dpi3=11", "DPI_SET2", "11"},
    {"dpi-on2=off", "DPI_SET_EN1", "0"},
    {"dpi-stage=4", "DPI_LEVEL", "3"},
    {"wheel=reversed", "WHEEL_STATUS", "1"},
    {"led=off", "LED_STATUS", "3"},
    {"pointer-speed=10", "DPI_SPEED", "9"},
    {"scroll-lines=10", "WHEEL_SPEED", "9"},
    {"fire-interval=300", "FIRE_TIME", "300"},
    {"report-rate=1000hz", "USB_SPEED", "3"},
    {"macro-mode=held", "MACRO_MODE2", "1"},
};

TEST(ProfileSettings, EachSettingWritesOnlyItsKeyWithinTheImportRange) {
    for (const Written& written : kWritten) {
        SCOPED_TRACE(written.assignment);
        const MouseProfile before = editableProfile();
        MouseProfile after = before;
        const Status applied = cli::applySetting(after, written.assignment);
        ASSERT_TRUE(applied) << applied.message();
        // Comparing whole sets catches a setting that reaches no key as well as one that also
        // touches another.
        EXPECT_EQ(changedKeys(before, after), std::set<std::string>{written.key});
        for (const ini::Write& write : profileWrites(1, after)) {
            if (write.key == written.key) {
                EXPECT_EQ(write.value, written.value);
            }
        }
        // An empty result means that no key lies outside the range an import accepts.
        EXPECT_FALSE(firstKeyOutOfRange(after).has_value());
    }
}

TEST(ProfileSettings, RefusedValuesNameTheValidOnesAndChangeNothing) {
    // Many values lie just past a limit, such as stages 0 and 5 around 1 to 4. A DPI setting takes
    // a step up to 11 or a DPI number from 200, so 12 and 150 are neither.
    const std::vector<std::string> refused{"button1=55",       "dpi1=12",
                                           "dpi1=150",         "dpi-on1=maybe",
                                           "dpi-stage=0",      "dpi-stage=5",
                                           "wheel=up",         "led=blue",
                                           "pointer-speed=0",  "pointer-speed=11",
                                           "scroll-lines=1.5", "fire-interval=301",
                                           "fire-interval=-1", "report-rate=2000hz",
                                           "macro-mode="};
    for (const std::string& assignment : refused) {
        SCOPED_TRACE(assignment);
        // The message quotes the text after the sign and names the setting before it;
        // "macro-mode=" is quoted as ''.
        const std::size_t equals = assignment.find('=');
        const std::string name = assignment.substr(0, equals);
        MouseProfile profile = editableProfile();
        const Status applied = cli::applySetting(profile, assignment);
        EXPECT_FALSE(applied);
        EXPECT_EQ(applied.message(), "'" + assignment.substr(equals + 1) + "' is not valid for " +
                                         name + "; valid: " + cli::settingValues(name));
        // A refused value must not leave a partly changed profile.
        EXPECT_EQ(profile, editableProfile());
    }
}

TEST(ProfileFields, NamesAreDistinctAndWordsLieInTheirRange) {
    std::set<std::string> iniKeys;
    std::set<std::string> setNames;
    for (const FieldKey& key : kWriteOrder) {
        // insert() reports false for a name already in the set, which is how a duplicate shows.
        EXPECT_TRUE(iniKeys.insert(iniKeyName(key)).second) << iniKeyName(key);
        EXPECT_TRUE(setNames.insert(setName(key)).second) << setName(key);
    }
    for (const ProfileField& field : kProfileFields) {
        for (const ValueWord& word : field.words) {
            // A word is another way to type a number, so one outside the range would let `set`
            // write a value that an import refuses.
            EXPECT_GE(word.value, field.range.lowest) << word.word;
            EXPECT_LE(word.value, field.range.highest) << word.word;
        }
    }
}

}  // namespace
}  // namespace mdx
