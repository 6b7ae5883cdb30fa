// Builds the shipped macro files from their readable description (macros.txt).
//
//   mdx-macrogen DESCRIPTION OUTPUT_DIR
//
// The description is a list of lines; blank lines and lines starting with '#' are ignored.
//   output PATH [PATH ...]   starts a macro set written to each PATH (relative to OUTPUT_DIR)
//   macro NAME               starts a macro (NAME is the rest of the line, UTF-8)
//   repeat N                 plays the macro N times
//   press KEY DELAY          a step: KEY as the event list names it ("A", "LCONTROL", "L-KEY")
//   release KEY DELAY        and the milliseconds to wait after it

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "macro/key_codes.h"
#include "macro/macro_editor.h"
#include "macro/macro_file.h"

namespace {

namespace fs = std::filesystem;

struct MacroSet {
    std::vector<fs::path> outputs;
    std::unique_ptr<mdx::MacroStore> store = std::make_unique<mdx::MacroStore>();
};

std::optional<std::uint8_t> usageOfName(std::string_view name) {
    for (unsigned usage = 0; usage < 256; ++usage) {
        if (name != "NON-AVAILABLE" && mdx::usageDisplayName(usage) == name) {
            return static_cast<std::uint8_t>(usage);
        }
    }
    return std::nullopt;
}

[[noreturn]] void fail(const fs::path& file, int line, const std::string& message) {
    std::cerr << file.string() << ':' << line << ": " << message << '\n';
    std::exit(1);
}

std::vector<MacroSet> parse(const fs::path& file) {
    std::ifstream in(file);
    if (!in) {
        fail(file, 0, "cannot read the description");
    }
    std::vector<MacroSet> sets;
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        std::istringstream line(text);
        std::string word;
        if (!(line >> word) || word.starts_with('#')) {
            continue;
        }
        if (word == "output") {
            sets.emplace_back();
            for (std::string path; line >> path;) {
                sets.back().outputs.emplace_back(path);
            }
            continue;
        }
        if (sets.empty()) {
            fail(file, number, "'output' must come first");
        }
        mdx::MacroStore& store = *sets.back().store;
        if (word == "macro") {
            std::string name;
            std::getline(line >> std::ws, name);
            const std::u16string units = mdx::utf8ToUtf16(name);
            if (units.size() > mdx::kMaxMacroNameLength ||
                store.createMacro(units) != mdx::CreateResult::Added) {
                fail(file, number, "macro name empty, repeated, too long or one too many");
            }
            continue;
        }
        if (store.userMacroCount == 0) {
            fail(file, number, "'" + word + "' outside a macro");
        }
        mdx::MacroSlot& slot = store.userMacros[store.currentMacro];
        if (word == "repeat") {
            int count = 0;
            if (!(line >> count) || count < 1 || count > mdx::kMaxRepeatCount) {
                fail(file, number, "repeat needs a count from 1 to 65535");
            }
            slot.repeatEnabled = 1;
            slot.repeatCount = static_cast<std::uint16_t>(count);
        } else if (word == "press" || word == "release") {
            std::string key;
            int delay = -1;
            line >> key >> delay;
            const auto usage = usageOfName(key);
            if (!usage || delay < 0 || delay > 65535) {
                fail(file, number, "a step needs a key name and a delay of 0 to 65535 ms");
            }
            if (slot.eventCount >= mdx::kMaxEditorEvents) {
                fail(file, number, "too many steps");
            }
            mdx::setEventAt(slot, slot.eventCount++,
                            {*usage, word == "press" ? mdx::kActionPress : mdx::kActionRelease,
                             static_cast<std::uint16_t>(delay)});
        } else {
            fail(file, number, "unknown word '" + word + "'");
        }
    }
    return sets;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: mdx-macrogen DESCRIPTION OUTPUT_DIR\n";
        return 64;
    }
    const fs::path outputDir = argv[2];
    for (const MacroSet& set : parse(argv[1])) {
        for (const fs::path& output : set.outputs) {
            const fs::path path = outputDir / output;
            // A fresh file: the INI writer would keep the records of an older, larger set.
            std::error_code error;
            fs::create_directories(path.parent_path(), error);
            fs::remove(path, error);
            if (const mdx::Status status = mdx::saveMacroFile(*set.store, path); !status.ok()) {
                std::cerr << path.string() << ": " << status.message() << '\n';
                return 1;
            }
        }
    }
    return 0;
}
