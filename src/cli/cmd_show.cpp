/*
 * Prints one stored profile, as text for people or as one JSON object for scripts. The command
 * reads the current profile number and the interface language first, since both are shown and the
 * number is the default choice, then loads the profile. The text form lists buttons, DPI stages
 * and the remaining fields; button codes are put into words through the function table, and the
 * other fields through the labels, forms and words of their ProfileField. Either form is built in
 * memory before it goes to standard output, and a failed write becomes the exit status.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <iomanip>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "cli/commands.h"
#include "cli/data_folder.h"
#include "cli/profile_json.h"
#include "profile/function_table.h"
#include "profile/init_settings.h"
#include "profile/profile_fields.h"
#include "profile/profile_io.h"
#include "profile/ui_language.h"

namespace mdx::cli {

namespace {

constexpr std::string_view kShowCommand = "show";
// Upper limit for --profile here. With the lower limit of 0 it also admits sections that `set`
// refuses, as that command starts at 1 and ends at kUserProfileCount.
constexpr int kHighestSection = kTransferConfig;

// Consumer usage codes of the USB HID tables with the words shown for them. The size is part of
// the type, so it has to grow with a new entry.
constexpr std::array<std::pair<std::uint16_t, std::string_view>, 10> kConsumerKeyNames{{
    {0x223, "home page"},
    {0x183, "media player"},
    {0x18A, "e-mail"},
    {0xE9, "volume up"},
    {0xEA, "volume down"},
    {0xB6, "previous track"},
    {0xB5, "next track"},
    {0xE2, "mute"},
    {0xCD, "play/pause"},
    {0x192, "calculator"},
}};

// Searches the table in order; a usage without an entry becomes "key", which the caller prints as
// "media key: key".
std::string consumerKeyName(std::uint16_t usage) {
    for (const auto& [known, name] : kConsumerKeyNames) {
        if (known == usage) {
            return std::string(name);
        }
    }
    return "key";
}

// Puts a button code into words by the action its table entry has. The order of the checks
// matters: the unknown code first, then the action, then the mouse byte.
std::string describeFunction(ButtonFunction code) {
    const FunctionInfo& info = functionInfo(code);
    // The lookup returns a reference even for a code it does not hold, so an entry with a
    // different code is how an unknown one shows.
    if (code != info.code) {
        return "unknown";
    }
    const std::string mouseFunction = "mouse function " + std::to_string(info.mouseByte);
    switch (info.action) {
        case ProgramAction::None:
            // The primary click has no program action either, so it is picked out here before the
            // general mouse function text would hide it.
            if (code == kPrimaryClick) {
                return "primary click";
            }
            return info.mouseByte == 0 ? "none" : mouseFunction;
        case ProgramAction::DpiFollowUp:
            return "DPI stage switch (" + mouseFunction + ")";
        case ProgramAction::PollingRateFollowUp:
            return "report rate switch (" + mouseFunction + ")";
        case ProgramAction::ConsumerKey:
            return "media key: " + consumerKeyName(info.consumerUsage);
        case ProgramAction::ConstantMacro:
            // Slots count from 0 and the text from 1: slot 0 is "constant macro 1".
            return "constant macro " + std::to_string(info.macroSlot + 1);
        case ProgramAction::UserMacro:
            return "user macro " + std::to_string(info.macroSlot + 1);
        case ProgramAction::StartCalculator:
            return "start the calculator";
        case ProgramAction::StartTerminal:
            return "start a terminal";
    }
    return "unknown";
}

// The meaning of value among the field's words; a value without a word of its own means what
// the last word does (the mouse takes any nonzero macro mode as held).
std::string_view meaningOf(const ProfileField& field, int value) {
    // A field without words has no meaning text. Returning here also keeps back() below from being
    // called on an empty list, which is undefined.
    if (field.words.empty()) {
        return {};
    }
    const auto word = std::ranges::find(field.words, value, &ValueWord::value);
    return word == field.words.end() ? field.words.back().meaning : word->meaning;
}

// "Wheel lines:    3", the labels in a column.
void printLine(std::ostream& out, const ProfileField& field, int value) {
    constexpr int kLabelColumn = 16;
    // The width holds for the next output alone, but the alignment stays set, so it is put back to
    // right afterwards. "Wheel lines:" has 12 characters and gets 4 blanks; a label longer than
    // the column is not cut.
    out << std::left << std::setw(kLabelColumn) << std::string(field.showLabel) + ":" << std::right;
    switch (field.showForm) {
        case ShowForm::Value:
            out << value;
            break;
        case ShowForm::Step:
            out << "step " << value;
            break;
        case ShowForm::Count:
            // The stored value counts from 0, so a stored 2 is printed as 3. The meaning below is
            // still looked up with the stored value.
            out << value + 1;
            break;
    }
    if (const std::string_view meaning = meaningOf(field, value); !meaning.empty()) {
        out << " (" << meaning << ')';
    }
    out << '\n';
}

// Takes the shown and the current profile number separately, as --profile can name one that is not
// current.
void printText(std::ostream& out, const DataPaths& paths, int number, int currentConfig,
               UiLanguage uiLanguage, const MouseProfile& p) {
    out << "Profile " << number << " (section \"" << configSection(number) << "\" of "
        << paths.configPath().string() << ")\n";
    out << "Current profile: " << currentConfig
        << "    Interface language: " << (uiLanguage.isEnglish() ? "English" : "Chinese") << " ("
        << uiLanguage.setting() << ")\n\nButtons:\n";
    for (int i = 0; i < kButtonCount; ++i) {
        out << "  " << i + 1 << ": " << std::setw(3) << p.buttonFunction[i] << "  "
            << describeFunction(p.buttonFunction[i]) << '\n';
    }
    out << "\nDPI stages (current stage " << p.dpiLevel + 1 << "):\n";
    for (int j = 0; j < kDpiStageCount; ++j) {
        // The int makes the stream print a number even where the field is a byte type, which would
        // come out as a character. The current stage is compared as a 0-based index, while the
        // line shows j + 1.
        out << "  " << j + 1 << ": step " << int{p.dpiSet[j]}
            << (p.dpiEnabled[j] != 0 ? "  on" : "  off") << (j == p.dpiLevel ? "  (current)" : "")
            << '\n';
    }
    out << '\n';
    for (const ProfileField* field : kShowLines) {
        printLine(out, *field, field->member.read(p, 0));
    }
}

struct ShowOptions {
    // Empty means the current profile.
    std::optional<int> profile;
    bool json = false;
    std::optional<std::filesystem::path> dataDir;
};

int runShow(const ShowOptions& options) {
    const std::optional<DataPaths> paths = openDataFolder(kShowCommand, options.dataDir);
    if (!paths) {
        return kExitFailure;
    }
    const std::filesystem::path configPath = paths->configPath();
    const int currentConfig = readCurrentConfig(configPath);
    const UiLanguage uiLanguage = readUiLanguage(configPath);
    const int shown = options.profile.value_or(currentConfig);
    const MouseProfile profile = loadProfile(configPath, shown, false, uiLanguage);

    // Collecting the output first means it reaches standard output in one piece, after all the
    // reading and formatting is done.
    std::ostringstream out;
    if (options.json) {
        out << showJson(currentConfig, uiLanguage, profile).dump() << '\n';
    } else {
        printText(out, *paths, shown, currentConfig, uiLanguage, profile);
    }
    // The flush comes before the test below because a full disk or a closed output may show only
    // when the buffer is written; without it the command could report success for lost output.
    std::cout << out.str() << std::flush;
    return std::cout ? kExitOk : kExitFailure;
}

}  // namespace

CommandRunner addShowCommand(CLI::App& app) {
    auto options = std::make_shared<ShowOptions>();
    CLI::App* command = app.add_subcommand(std::string(kShowCommand), "prints a profile");
    addProfileOption(*command, options->profile, 0, kHighestSection);
    command->add_flag("--json", options->json, "as one JSON object");
    addDataDirOption(*command, options->dataDir);
    return [options] { return runShow(*options); };
}

}  // namespace mdx::cli
