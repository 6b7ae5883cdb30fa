// set NAME=VALUE..., checked through show --json and the bytes of the rest of config.ini.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cli/command_run.h"

namespace mdx {
namespace {

using test::CommandFolder;
using test::CommandOutcome;
using test::readFile;

// config.ini without section name (its header and keys up to the next section).
std::string withoutSection(const std::string& text, const std::string& name) {
    // The brackets belong to the search text, so a longer section name that begins with the same
    // letters does not match.
    const std::size_t start = text.find("[" + name + "]");
    if (start == std::string::npos) {
        // Without such a section the text comes back whole, so a comparison still sees every byte.
        return text;
    }
    // start stands on the section's own "[", so a "[" after a line break can only be a later
    // header. For "[A]\nx=1\n[B]\ny=2\n" without A, start is 0 and end is 7, and the result is
    // "[B]\ny=2\n". A last section is cut through to the end of the text.
    const std::size_t end = text.find("\n[", start);
    return text.substr(0, start) + (end == std::string::npos ? "" : text.substr(end + 1));
}

// Fixture for set: a data folder filled with the initial settings, and profile 1 as it was then,
// the baseline from which expected results are built.
class SetCommand : public ::testing::Test {
  protected:
    SetCommand() {
        // EXPECT, because ASSERT returns from the function and cannot be used in a constructor.
        EXPECT_EQ(folder_.run({"show"}).status, 0);  // fills the data folder
        factory_ = folder_.profile("1");
    }

    // Passes the words on as they are, so a test can mix options such as --profile with the
    // assignments.
    CommandOutcome set(const std::vector<std::string>& assignments) {
        std::vector<std::string> words{"set"};
        words.insert(words.end(), assignments.begin(), assignments.end());
        return folder_.run(words);
    }

    CommandFolder folder_;
    nlohmann::json factory_;
};

TEST_F(SetCommand, EachNameTakesItsValuesAndChangesOnlyItsField) {
    struct Case {
        std::vector<std::string> assignments;
        // Edits a copy of the baseline profile into the expected one. The whole profile is then
        // compared, so a change to a field not named here fails the case.
        std::function<void(nlohmann::json&)> expect;
    };
    // Stored numbers mostly count from 0: button3 is entry 2, dpi1=200 is 0 and 4800 is 11,
    // pointer-speed 1-10 becomes 0-9. A DPI value may also be given as its stored number, as in
    // dpi2=7, and a function by English name in any case, by Chinese name or by number.
    const Case cases[] = {
        {{"button3=Double Click"}, [](auto& p) { p["buttonFunction"][2] = 12; }},
        {{"button3=double CLICK"}, [](auto& p) { p["buttonFunction"][2] = 12; }},
        {{"button3=双击"}, [](auto& p) { p["buttonFunction"][2] = 12; }},
        {{"button8=24"}, [](auto& p) { p["buttonFunction"][7] = 24; }},
        {{"button2=Left Click", "button1=Volume Up"},
         [](auto& p) {
             // button2 takes the primary click first, which frees button1 for another function.
             // Without that, button1 is refused as the holder of the last one.
             p["buttonFunction"][1] = 1;
             p["buttonFunction"][0] = 24;
         }},
        {{"dpi1=4800"}, [](auto& p) { p["dpiSet"][0] = 11; }},
        {{"dpi4=200"}, [](auto& p) { p["dpiSet"][3] = 0; }},
        {{"dpi2=7"}, [](auto& p) { p["dpiSet"][1] = 7; }},
        {{"dpi-on2=off"}, [](auto& p) { p["dpiEnabled"][1] = 0; }},
        {{"dpi-on1=OFF"},
         [](auto& p) {
             p["dpiEnabled"][0] = 0;
             p["dpiLevel"] = 1;  // the current stage moves on
         }},
        {{"dpi-stage=4", "dpi-on4=off", "dpi-on1=off"},
         [](auto& p) {
             // Assignments take effect from left to right, so the stored level goes from 0 to 3,
             // back to 0 and then to 1.
             p["dpiEnabled"][3] = 0;
             p["dpiEnabled"][0] = 0;
             p["dpiLevel"] = 1;  // 4 moves on to 1, then 1 moves on to 2
         }},
        {{"dpi-stage=3"}, [](auto& p) { p["dpiLevel"] = 2; }},
        {{"wheel=reversed"}, [](auto& p) { p["wheelStatus"] = 1; }},
        {{"led=off"}, [](auto& p) { p["ledStatus"] = 3; }},
        {{"led=Steady"}, [](auto& p) { p["ledStatus"] = 2; }},
        {{"pointer-speed=1"}, [](auto& p) { p["pointerSpeed"] = 0; }},
        {{"pointer-speed=10"}, [](auto& p) { p["pointerSpeed"] = 9; }},
        {{"scroll-lines=10"}, [](auto& p) { p["wheelSpeed"] = 9; }},
        {{"fire-interval=300"}, [](auto& p) { p["fireTime"] = 300; }},
        {{"fire-interval=0"}, [](auto& p) { p["fireTime"] = 0; }},
        {{"report-rate=1000hz"}, [](auto& p) { p["pollingRate"] = 3; }},
        {{"macro-mode=held"}, [](auto& p) { p["macroMode"] = 1; }},
    };
    for (const Case& c : cases) {
        const std::string what = ::testing::PrintToString(c.assignments);
        // Every case starts from the defaults again, since the expected profile is built from
        // factory_ and not from the previous case.
        ASSERT_EQ(folder_.run({"defaults"}).status, 0) << what;
        const std::string before = readFile(folder_.config());
        const CommandOutcome result = set(c.assignments);
        ASSERT_EQ(result.status, 0) << what << result.err;
        nlohmann::json expected = factory_;
        c.expect(expected);
        EXPECT_EQ(folder_.profile("1"), expected) << what;
        // The profile comparison says nothing about other sections, so the rest of config.ini has
        // to match byte for byte.
        EXPECT_EQ(withoutSection(readFile(folder_.config()), "Config1"),
                  withoutSection(before, "Config1"))
            << what;
    }
}

// A command line is taken whole or not at all: in "led=off wheel=bogus" the first assignment is
// valid, yet it must not reach the file.
TEST_F(SetCommand, ABadNameOrValueWritesNothingAndListsWhatIsValid) {
    struct Case {
        std::vector<std::string> assignments;
        std::string message;
    };
    const Case cases[] = {
        {{"button9=1"}, "names: button1"},
        {{"speed"}, "names: button1"},
        {{"button1=Right Click"}, "button1 holds the last primary click"},
        {{"button2=Right Click", "button1=Back"}, "button1 holds the last primary click"},
        {{"button2=Mouse Functions"}, "valid: a function name"},
        {{"button2=55"}, "valid: a function name"},
        {{"button2=Teleport"}, "valid: a function name"},
        {{"dpi1=300"}, "valid: 200, 400"},
        {{"dpi1=12"}, "valid: 200, 400"},
        {{"dpi-on1=maybe"}, "valid: on, off"},
        {{"dpi-on1=off", "dpi-on2=off", "dpi-on3=off", "dpi-on4=off"},
         "DPI stage 4 is the last one on"},
        {{"dpi-on2=off", "dpi-stage=2"}, "DPI stage 2 is off"},
        {{"dpi-stage=0"}, "valid: 1-4"},
        {{"dpi-stage=5"}, "valid: 1-4"},
        {{"wheel=up"}, "valid: standard, reversed"},
        {{"led=rainbow"}, "valid: breathing, flashing, steady, off"},
        {{"pointer-speed=0"}, "valid: 1-10"},
        {{"pointer-speed=11"}, "valid: 1-10"},
        {{"scroll-lines=0"}, "valid: 1-10"},
        {{"fire-interval=301"}, "valid: 0-300"},
        {{"fire-interval=-1"}, "valid: 0-300"},
        {{"report-rate=2000hz"}, "valid: 125hz"},
        {{"macro-mode=sometimes"}, "valid: toggle, held"},
        {{"led=off", "wheel=bogus"}, "valid: standard, reversed"},
    };
    // No reset is needed between these cases, because each one has to leave config.ini as it found
    // it.
    for (const Case& c : cases) {
        const std::string what = ::testing::PrintToString(c.assignments);
        const std::string before = readFile(folder_.config());
        const CommandOutcome result = set(c.assignments);
        EXPECT_EQ(result.status, 64) << what;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << what << ": " << result.err;
        // Position 0 means that the error text begins with the command's prefix.
        EXPECT_EQ(result.err.find("mdx-gmouse set: "), 0u) << result.err;
        EXPECT_EQ(readFile(folder_.config()), before) << what;
    }
    // Errors outside the assignments: none given, profile numbers on either side of the accepted
    // range, and an unknown option.
    for (const std::vector<std::string>& words : {std::vector<std::string>{"set"},
                                                  {"set", "--profile", "6", "led=off"},
                                                  {"set", "--profile", "0", "led=off"},
                                                  {"set", "--bogus", "led=off"}}) {
        const std::string before = readFile(folder_.config());
        EXPECT_EQ(folder_.run(words).status, 64) << ::testing::PrintToString(words);
        EXPECT_EQ(readFile(folder_.config()), before);
    }
}

TEST_F(SetCommand, ProfileOptionEditsThatProfileAndApplyMakesItCurrent) {
    // Taken before the edit, since profile 3 need not equal the baseline of profile 1.
    const nlohmann::json profile3 = folder_.profile("3");
    ASSERT_EQ(set({"--profile", "3", "led=flashing"}).status, 0);
    EXPECT_EQ(folder_.profile("1"), factory_);
    nlohmann::json expected = profile3;
    expected["ledStatus"] = 1;
    EXPECT_EQ(folder_.profile("3"), expected);

    const std::filesystem::path log = folder_.dir() / "reports.jsonl";
    const CommandOutcome applied = set({"--profile", "3", "--apply", "--simulate", "--report-log",
                                        log.string(), "wheel=reversed"});
    ASSERT_EQ(applied.status, 0) << applied.err;
    // expected still holds the LED change of the first command, so this also proves that the
    // second one kept it.
    expected["wheelStatus"] = 1;
    // Making profile 3 current also leaves its settings readable as profile 6, a number that set
    // itself refuses.
    EXPECT_EQ(folder_.profile("6"), expected);
    const nlohmann::json shown =
        nlohmann::json::parse(folder_.run({"show", "--json"}).out, nullptr, false);
    EXPECT_EQ(shown.value("currentConfig", -1), 3);
    const std::string reports = readFile(log);
    // The log has one line per report. A single apply sends 15, so a second apply or a report left
    // out would change the count.
    EXPECT_EQ(std::count(reports.begin(), reports.end(), '\n'), 15) << reports;
}

}  // namespace
}  // namespace mdx
