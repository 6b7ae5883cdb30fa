// --help of every command, as the program prints it, names every option and argument its
// parser accepts; functions and language.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/command_docs.h"
#include "cli/command_run.h"
#include "cli/commands.h"

namespace mdx {
namespace {

using test::CommandFolder;
using test::CommandOutcome;

// Every command path with its parser, depth first.
void collect(CLI::App& command, std::vector<std::string> path,
             std::vector<std::pair<std::vector<std::string>, CLI::App*>>& out) {
    // The root goes in with an empty path, which makes its help plain "mdx-gmouse --help". Since
    // path is a copy, one subcommand's name never leaks into its sibling's path. The pointers
    // belong to the command tree, which has to outlive out.
    out.emplace_back(path, &command);
    for (CLI::App* sub : cli::allSubcommands(command)) {
        std::vector<std::string> deeper = path;
        deeper.push_back(sub->get_name());
        collect(*sub, deeper, out);
    }
}

// The parser built in this process says what must be named, and the built program says what is
// printed. An option added to the parser is therefore covered without a change here.
TEST(Help, EveryCommandsHelpNamesEachOfItsOptions) {
    cli::CommandLine line = cli::buildCommandLine();
    std::vector<std::pair<std::vector<std::string>, CLI::App*>> commands;
    collect(*line.app, {}, commands);
    // Without a lower bound, a walk that found almost nothing would pass with hardly a check made.
    ASSERT_GT(commands.size(), 15u);
    const CommandFolder folder;
    for (auto& [path, command] : commands) {
        std::vector<std::string> words = path;
        words.push_back("--help");
        // runBare, because run would add --data-dir to words that are meant to ask for help alone.
        const CommandOutcome help = folder.runBare(words);
        const std::string what = ::testing::PrintToString(words);
        EXPECT_EQ(help.status, 0) << what << help.err;
        for (const CLI::Option* option : command->get_options()) {
            // A positional argument is looked for by its bare name, an option by its first long
            // name. An option with short names only would leave get_lnames empty, so each option
            // needs a long one.
            const std::string name =
                option->get_positional() ? option->get_name() : "--" + option->get_lnames().front();
            EXPECT_NE(help.out.find(name), std::string::npos) << what << " lacks " << name;
        }
        for (CLI::App* sub : cli::allSubcommands(*command)) {
            EXPECT_NE(help.out.find(sub->get_name()), std::string::npos)
                << what << " lacks " << sub->get_name();
        }
    }
    const CommandOutcome set = folder.runBare({"set", "--help"});
    EXPECT_NE(set.out.find("[1 - 5]"), std::string::npos) << "the range of --profile";
    EXPECT_NE(set.out.find("fire-interval: 0-300"), std::string::npos);
}

TEST(Help, CompletionAndManualPageCoverEveryCommand) {
    cli::CommandLine line = cli::buildCommandLine();
    const std::string completion = cli::bashCompletion(*line.app);
    const std::string manual = cli::manPageSource(*line.app);
    for (CLI::App* command : cli::allSubcommands(*line.app)) {
        // The quoted name with a closing parenthesis is the label of a case branch in the shell
        // script, so a name that only turns up in a word list does not count.
        EXPECT_NE(completion.find("\"" + command->get_name() + "\")"), std::string::npos)
            << command->get_name();
        EXPECT_NE(manual.find("## mdx-gmouse " + command->get_name()), std::string::npos)
            << command->get_name();
    }
    // Samples of the values offered: setting names with their equals sign, the languages, and the
    // choices for a single setting.
    EXPECT_NE(completion.find("dpi-on1="), std::string::npos);
    EXPECT_NE(completion.find("en cn"), std::string::npos);
    EXPECT_NE(completion.find("led) echo \"breathing flashing steady off\""), std::string::npos);
    EXPECT_NE(completion.find("dpi1) echo \"200 400"), std::string::npos);
}

TEST(LanguageCommand, PrintsAndSetsTheLanguageKeepingTheRestOfTheFile) {
    const CommandFolder folder;
    test::writeFile(folder.config(), "[Init]\r\nCurConfig=2\r\nVER_SEL=1\r\n[Notes]\r\nk=v\r\n");
    EXPECT_EQ(folder.run({"language"}).out, "en\n");
    // The language is accepted in capitals, while the command prints it in small letters.
    const CommandOutcome switched = folder.run({"language", "CN"});
    ASSERT_EQ(switched.status, 0) << switched.err;
    EXPECT_NE(switched.out.find("next start"), std::string::npos);
    // Only VER_SEL went from 1 to 0. The line ends, the order and the unrelated section must come
    // through byte for byte.
    EXPECT_EQ(test::readFile(folder.config()),
              "[Init]\r\nCurConfig=2\r\nVER_SEL=0\r\n[Notes]\r\nk=v\r\n");
    EXPECT_EQ(folder.run({"language"}).out, "cn\n");
    EXPECT_EQ(folder.run({"language", "fr"}).status, 64);
    // The refused "fr" must not have touched the stored language.
    EXPECT_EQ(folder.run({"language"}).out, "cn\n");
}

TEST(FunctionsCommand, ListsEveryCodeWithBothNamesAndItsKind) {
    const CommandFolder folder;
    const CommandOutcome listed = folder.run({"functions", "--json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const nlohmann::json json = nlohmann::json::parse(listed.out, nullptr, false);
    ASSERT_TRUE(json.is_array());
    // Entries are looked up below by their code as index, so the codes have to run from 0 to 54
    // without a gap.
    ASSERT_EQ(json.size(), 55u);
    // An empty chinese means that the row does not state the name; the loop then checks only that
    // the program gives one.
    struct Row {
        int code;
        std::string english;
        std::string chinese;
        std::string kind;
    };
    for (const Row& row :
         {Row{1, "Left Click", "左键", "mouse"}, Row{12, "Double Click", "双击", "mouse"},
          Row{16, "DPI Up", "", "DPI"}, Row{24, "Volume Up", "", "media key"},
          Row{33, "Preset Macro 3", "", "macro slot"}, Row{40, "Open Terminal", "", "program"},
          Row{52, "User Macro 12", "", "macro slot"}}) {
        const nlohmann::json& entry = json[row.code];
        EXPECT_EQ(entry["code"], row.code);
        EXPECT_EQ(entry["english"], row.english);
        if (!row.chinese.empty()) {
            EXPECT_EQ(entry["chinese"], row.chinese);
        }
        EXPECT_FALSE(entry["chinese"].get<std::string>().empty()) << row.code;
        EXPECT_EQ(entry["kind"], row.kind);
    }
    // A code that cannot be assigned is still listed, or the index of every later entry would
    // shift.
    EXPECT_EQ(json[8]["assignable"], false);
}

}  // namespace
}  // namespace mdx
