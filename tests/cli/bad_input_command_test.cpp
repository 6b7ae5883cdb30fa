// Bad input on the command line: every refusal ends with status 64 (or 1 where a file cannot be
// used), says what was wrong and where, and leaves the data files byte for byte as they were.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/command_run.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::CommandFolder;
using test::CommandOutcome;
using test::readFile;
using test::writeFile;

// One command that must be refused. `what` only labels a failure; `message` is searched for as a
// substring, so a row gives just the part that tells its refusal from the others.
struct Row {
    std::string what;
    std::vector<std::string> words;
    int status;
    std::string message;  // a part of standard error
};

class BadInput : public ::testing::Test {
  protected:
    // Gives each test its own copy of the shipped data files, then exports a profile to good.ini,
    // the valid text that profileWith() edits. The checks are EXPECT_ because the ASSERT_ macros
    // return from the function, which a constructor does not allow.
    BadInput() {
        for (const char* name : {"config.ini", "Macro_EN.dat", "Macro_CN.dat", "constMacro.dat"}) {
            fs::copy_file(fs::path(MDX_SOURCE_DIR) / "res" / name, folder_.data() / name);
        }
        EXPECT_EQ(folder_.run({"language", "en"}).status, 0);
        EXPECT_EQ(folder_.run({"export", file("good.ini")}).status, 0);
    }

    // Input files for the commands go under dir(), while expectRefused() compares the files in
    // data().
    std::string file(const std::string& name) const { return (folder_.dir() / name).string(); }

    // The exported profile with the values of some keys changed, as a file of its own.
    std::string profileWith(const std::string& name,
                            const std::map<std::string, std::string>& changed) const {
        std::string text = readFile(file("good.ini"));
        for (const auto& [key, value] : changed) {
            // The newline in front ties the match to the start of a line, and the "=" keeps K1
            // from matching K10. The + 1 steps over that newline. The key must be in the export:
            // for an absent one npos + 1 is 0, and the first line of the file would be replaced.
            const std::size_t at = text.find("\n" + key + "=") + 1;
            // Replaces from the key up to the carriage return, so the line keeps its CR LF ending:
            // with {"K1", "999"} the whole line becomes "K1=999" whatever value it held.
            text.replace(at, text.find('\r', at) - at, key + "=" + value);
        }
        // Callers build all their rows before the first command runs, so each row needs a file
        // name of its own; a repeated name would overwrite the profile of an earlier row.
        writeFile(file(name), text);
        return file(name);
    }

    // Runs every row and checks its status, its message and that no data file changed.
    void expectRefused(const std::vector<Row>& rows) const {
        for (const Row& row : rows) {
            // The snapshot maps each path to its contents, so a file that was added or removed
            // shows up as well as one that was changed. It is taken anew for every row, which pins
            // a change on the command that made it.
            std::map<fs::path, std::string> before;
            for (const auto& entry : fs::directory_iterator(folder_.data())) {
                before[entry.path()] = readFile(entry.path());
            }
            const CommandOutcome result = folder_.run(row.words);
            EXPECT_EQ(result.status, row.status) << row.what << ": " << result.err;
            EXPECT_NE(result.err.find(row.message), std::string::npos)
                << row.what << ": " << result.err;
            // Position 0, not just any position: the error text must begin with the program's
            // name.
            EXPECT_EQ(result.err.find("mdx-gmouse "), 0u) << row.what << ": " << result.err;
            std::map<fs::path, std::string> after;
            for (const auto& entry : fs::directory_iterator(folder_.data())) {
                after[entry.path()] = readFile(entry.path());
            }
            // EXPECT_TRUE on the comparison keeps the contents of whole data files out of a
            // failure message, which EXPECT_EQ would print.
            EXPECT_TRUE(after == before) << row.what << ": a data file changed";
        }
    }

    CommandFolder folder_;
};

// Values as the Windows program read them (the low 8 bits, a text cut to its buffer) are
// checked against the ranges the window keeps; profiles the window could not make are refused.
TEST_F(BadInput, ImportRefusesValuesTheWindowCouldNotHaveStored) {
    const std::map<std::string, std::string> allStagesOff{
        {"DPI_SET_EN0", "0"}, {"DPI_SET_EN1", "0"}, {"DPI_SET_EN2", "0"}, {"DPI_SET_EN3", "0"}};
    // Starts from the disabled stages and adds nine values that are each refused in a row of their
    // own below. With everything wrong together, the message must still name K1.
    std::map<std::string, std::string> everything = allStagesOff;
    everything.insert({{"K1", "999"},
                       {"K2", "-5"},
                       {"K3", "2147483647"},
                       {"DPI_LEVEL", "9"},
                       {"DPI_SET0", "300"},
                       {"LED_STATUS", "200"},
                       {"DPI_SPEED", "99"},
                       {"WHEEL_SPEED", "-7"},
                       {"FIRE_TIME", "-100"}});
    // Writes the changed profile at once and returns only the words of the command, which
    // expectRefused() runs later.
    const auto import = [&](const std::string& name,
                            const std::map<std::string, std::string>& changed) {
        return std::vector<std::string>{"import", profileWith(name, changed)};
    };
    // Where the number read differs from the text, the message must give both. 300 is 256 + 44, so
    // its low 8 bits read as 44; -7 reads as 256 - 7 = 249; 2147483647 is cut to its first four
    // characters, 2147. DPI_LEVEL counts from 0, so "9" means stage 10. A file that cannot be read
    // ends with 1, since its contents were never judged.
    expectRefused({
        {"all at once", import("all.ini", everything), 64, "[Config7] K1: \"999\" is outside 0-54"},
        {"negative code", import("k2.ini", {{"K2", "-5"}}), 64, "K2: \"-5\" is outside 0-54"},
        {"code cut to 2147", import("k3.ini", {{"K3", "2147483647"}}), 64,
         "K3: \"2147483647\" reads as 2147, outside 0-54"},
        {"menu group", import("k4.ini", {{"K4", "9"}}), 64, "K4: 9 is a menu group"},
        {"stage 10", import("level.ini", {{"DPI_LEVEL", "9"}}), 64, "DPI_LEVEL: \"9\" is outside"},
        {"DPI step", import("dpi.ini", {{"DPI_SET0", "300"}}), 64,
         "DPI_SET0: \"300\" reads as 44, outside 0-11"},
        {"LED", import("led.ini", {{"LED_STATUS", "200"}}), 64, "LED_STATUS: \"200\" is outside"},
        {"pointer speed", import("speed.ini", {{"DPI_SPEED", "99"}}), 64, "DPI_SPEED: \"99\""},
        {"wheel lines 250", import("wheel.ini", {{"WHEEL_SPEED", "-7"}}), 64,
         "WHEEL_SPEED: \"-7\" reads as 249, outside 0-9"},
        {"fire time", import("fire.ini", {{"FIRE_TIME", "-100"}}), 64, "FIRE_TIME: \"-100\""},
        {"no stage on", import("off.ini", allStagesOff), 64, "no DPI stage is on"},
        {"current stage off", import("current.ini", {{"DPI_LEVEL", "1"}, {"DPI_SET_EN1", "0"}}), 64,
         "the current DPI stage 1 is off"},
        {"not a number", import("text.ini", {{"K0", "one"}}), 64, "K0: \"one\" is not a number"},
        {"no such file", {"import", file("absent.ini")}, 1, "cannot read"},
    });
    // What a Windows file really holds still imports, as it reads.
    const CommandOutcome windows = folder_.run(
        {"import", profileWith("windows.ini", {{"DPI_SET1", "261"}, {"DPI_SET_EN2", "7"}})});
    ASSERT_EQ(windows.status, 0) << windows.err;
    const json profile = folder_.profile("1");
    // 261 is 256 + 5, so the low 8 bits give 5, which lies inside 0-11 and is accepted, unlike the
    // 300 above.
    EXPECT_EQ(profile["dpiSet"][1], 5);
    // The flag 7 comes back as 1: the profile shows the stage as on, not the number the file held.
    EXPECT_EQ(profile["dpiEnabled"][2], 1);
}

// Two macros as `macros --json` prints them.
json macroSet() {
    // The valid starting point for the changes below. It must stay importable as it stands,
    // because the test also imports it untouched and expects `macros --json` to return the same
    // JSON. The second macro is empty so that withEvents() can fill it to an exact size.
    return json::parse(R"({"userMacroCount": 2, "macros": [
        {"name": "copy", "repeatEnabled": 1, "repeatCount": 2, "eventCount": 2, "events": [
            {"code": 224, "action": 1, "delayMs": 20}, {"code": 224, "action": 2, "delayMs": 15}]},
        {"name": "second", "repeatEnabled": 0, "repeatCount": 0, "eventCount": 0, "events": []}]})");
}

// Fills the second macro with all presses first and then all releases, working on its own copy of
// the set. eventCount is kept equal to the list, so only the size limits can be broken: (100, 117)
// makes 217 events, one over 216, while (200, 0) stays under 216 but exceeds the 108 presses.
json withEvents(json set, int presses, int releases) {
    json& macro = set["macros"][1];
    for (int i = 0; i < presses + releases; ++i) {
        macro["events"].push_back({{"code", 4}, {"action", i < presses ? 1 : 2}, {"delayMs", 1}});
    }
    macro["eventCount"] = presses + releases;
    return set;
}

// import-json takes only what the other commands and the macro files can hold, and names the
// JSON path of the first bad value.
TEST_F(BadInput, ImportJsonRefusesWhatTheMacroFilesCannotHoldNamingThePath) {
    // `change` edits a fresh copy of macroSet(), so the changes do not add up from one case to the
    // next.
    struct Change {
        std::string what;
        std::function<void(json&)> change;
        std::string message;
    };
    // Returns a change that puts `value` at a JSON pointer such as "/macros/0/events/1/code". The
    // inner lambda captures by value because it is called long after this call has returned.
    const auto set = [](const std::string& pointer, json value) {
        return [pointer, value](json& j) { j[json::json_pointer(pointer)] = value; };
    };
    // Nearly every case breaks one rule only, so the message can be tied to it. Codes 53, 118 and
    // 127 lie inside 0-255 and are refused all the same, while 256 fails the range itself. The
    // long name has 20 letters, one more than allowed. The C1 case is two bytes in UTF-8, yet the
    // message must name the single character U+0085.
    const std::vector<Change> changes{
        {"code 53 reads back as 5", set("/macros/0/events/1/code", 53),
         "macros[0].events[1].code: 53 is a key code that macro files cannot keep"},
        {"MENU reads back as F7", set("/macros/0/events/0/code", 118),
         "macros[0].events[0].code: 118"},
        {"code 127", set("/macros/0/events/0/code", 127), "macros[0].events[0].code: 127"},
        {"code 256", set("/macros/0/events/0/code", 256), "code: must be a whole number 0-255"},
        {"code as text", set("/macros/0/events/0/code", "4"), "events[0].code: must be a whole"},
        {"code 1.5", set("/macros/0/events/0/code", 1.5), "events[0].code: must be a whole"},
        {"action 0", set("/macros/0/events/0/action", 0),
         "macros[0].events[0].action: must be a whole number 1-2"},
        {"action 7", set("/macros/0/events/1/action", 7), "events[1].action"},
        {"action 255", set("/macros/0/events/1/action", 255), "events[1].action"},
        {"delay", set("/macros/0/events/1/delayMs", 65536), "events[1].delayMs"},
        {"event not an object", set("/macros/0/events/1", 3), "macros[0].events[1]: must be"},
        {"255 events", [](json& j) { j = withEvents(j, 100, 155); },
         "macros[1].eventCount: must be a whole number 0-216"},
        {"217 events", [](json& j) { j = withEvents(j, 100, 117); }, "macros[1].eventCount"},
        {"200 presses", [](json& j) { j = withEvents(j, 200, 0); },
         "macros[1].events: 200 key presses; a macro holds at most 108"},
        {"count short of the list", set("/macros/0/eventCount", 1),
         "macros[0].events: must list eventCount events"},
        {"repeat with count 0", set("/macros/0/repeatCount", 0),
         "macros[0].repeatCount: must be 1-65535 when repeatEnabled is 1"},
        {"repeat flag 2", set("/macros/0/repeatEnabled", 2), "macros[0].repeatEnabled"},
        {"empty name", set("/macros/1/name", ""), "macros[1].name: a macro needs a name"},
        {"duplicate name", set("/macros/1/name", "copy"),
         "macros[1].name: macros[0] has the same name"},
        {"long name", set("/macros/1/name", "abcdefghijklmnopqrst"), "longer than 19"},
        {"name not text", set("/macros/1/name", 5), "macros[1].name: must be a text"},
        {"escape in name", set("/macros/0/name", "a\x1b[2Jb"), "control character U+001B"},
        {"newline in name", set("/macros/0/name", "a\nb"), "U+000A"},
        {"DEL in name", set("/macros/0/name", "a\x7f"), "U+007F"},
        {"C1 control in name", set("/macros/0/name", "a\u0085"), "U+0085"},
        {"macro not an object", set("/macros/1", "x"), "macros[1]: must be an object"},
        {"wrong macro count", set("/userMacroCount", 5), "userMacroCount: must be"},
        {"macros not a list", set("/macros", json::object()), "needs an object with a"},
        {"13 macros",
         [](json& j) {
             // Adds eleven copies of the empty macro to the two in the set, 13 in all. Each gets a
             // name of its own and the count is raised to match, so neither the duplicate name nor
             // the macro count can be the reason for the refusal.
             for (int i = 2; i < 13; ++i) {
                 j["macros"].push_back(j["macros"][1]);
                 j["macros"].back()["name"] = "m" + std::to_string(i);
             }
             j["userMacroCount"] = 13;
         },
         "at most 12"},
    };
    std::vector<Row> rows;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        json changed = macroSet();
        changes[i].change(changed);
        // The index gives each case its own file, change0.json and so on; all of them are written
        // before expectRefused() runs the first command.
        const std::string name = file("change" + std::to_string(i) + ".json");
        writeFile(name, changed.dump());
        rows.push_back({changes[i].what, {"macros", "import-json", name}, 64, changes[i].message});
    }
    expectRefused(rows);

    // The counterpart to the refusals: the unchanged set is accepted. Since the output must equal
    // the set exactly, the import has to replace the macros that were there, not add to them.
    writeFile(file("good.json"), macroSet().dump());
    const CommandOutcome good = folder_.run({"macros", "import-json", file("good.json")});
    ASSERT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(json::parse(folder_.run({"macros", "--json"}).out), macroSet());
}

// Every kind of bad input ends with 64; the messages name the command the user typed.
TEST_F(BadInput, MalformedJsonAndControlCharactersAreBadInput) {
    // Texts that must fail in the parser, before any look at the macros: NaN is no JSON value,
    // 1e999 is too large for a double, and the bytes FF and FE cannot occur in UTF-8.
    const std::vector<std::pair<std::string, std::string>> texts{
        {"NaN", R"({"macros": [NaN]})"},
        {"1e999", R"({"userMacroCount": 1e999, "macros": []})"},
        {"invalid UTF-8", "{\"macros\": [{\"name\": \"\xff\xfe\"}]}"},
        {"trailing garbage", R"({"macros": []} trailing)"},
        {"cut short", R"({"macros": [)"},
        {"empty file", ""},
    };
    std::vector<Row> rows;
    for (const auto& [what, text] : texts) {
        writeFile(file(what + ".json"), text);
        rows.push_back(
            {what, {"macros", "import-json", file(what + ".json")}, 64, "is not valid JSON"});
    }
    // An empty list is valid JSON, so it passes the parser and is refused for its shape, with a
    // different message.
    writeFile(file("list.json"), "[]");
    rows.push_back({"a list", {"macros", "import-json", file("list.json")}, 64, "needs an object"});
    // An escape, a newline, a bell and a C1 control character, each tried with both commands that
    // take a name from the command line.
    for (const char* name : {"a\x1b[31mred", "two\nlines", "bell\a", "c1\u009b"}) {
        rows.push_back(
            {"new " + std::string(name), {"macros", "new", name}, 64, "control character"});
        rows.push_back({"rename to " + std::string(name),
                        {"macros", "rename", "1", name},
                        64,
                        "control character"});
    }
    // The folder "missing" does not exist, so the log cannot be opened. The words themselves are
    // good, hence status 1 and not 64. expectRefused() also demands an unchanged config.ini, so
    // the log has to be opened before the new LED setting is stored.
    rows.push_back({"set --apply names set",
                    {"set", "led=breathing", "--apply", "--simulate", "--report-log",
                     file("missing/log.jsonl")},
                    1,
                    "mdx-gmouse set: cannot open the report log"});
    expectRefused(rows);
}

// A config.ini that is a link to nothing is no empty profile: reading would show "Profile 0"
// and the first write would put an all-zero profile in place of the link.
TEST(DanglingConfigLink, ShowAndSetRefuseNamingTheLink) {
    // Uses a bare CommandFolder, not the BadInput fixture, which has already copied a config.ini
    // into place: create_symlink fails where a file exists.
    CommandFolder folder;
    const fs::path target = folder.dir() / "moved-away.ini";
    fs::create_symlink(target, folder.config());
    // The first entry spells out its type because the loop's list takes its element type from it;
    // the other entries are plain braces and convert to it.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"show"}, {"set", "led=off"}, {"show", "--json"}}) {
        const CommandOutcome result = folder.run(words);
        EXPECT_EQ(result.status, 1) << words[0];
        EXPECT_EQ(result.out, "") << words[0];
        EXPECT_NE(result.err.find(folder.config().string() + "' is a symbolic link to '" +
                                  target.string() + "', which does not exist"),
                  std::string::npos)
            << result.err;
        // Neither way of writing may happen: the link is not replaced by a file, and nothing is
        // created through it at the target. symlink_status looks at the target path itself without
        // following a link.
        EXPECT_TRUE(fs::is_symlink(folder.config()));
        EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    }
}

}  // namespace
}  // namespace mdx
