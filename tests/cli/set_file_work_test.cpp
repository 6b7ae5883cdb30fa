// set of one value reads config.ini once and replaces it once, counted in the file layer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/commands.h"
#include "ini/file_counters.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

int runInProcess(std::vector<std::string> words) {
    words.insert(words.begin(), "mdx-gmouse");
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    return cli::runCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(SetFileWork, OneValueIsOneParseAndOneReplacement) {
    test::TempDir dir;
    const std::string data = dir.path().string();
    ASSERT_EQ(runInProcess({"show", "--data-dir", data}), 0);  // fills the data folder
    // A new version of the file, so no parse of it is cached.
    const std::filesystem::path config = dir / "config.ini";
    test::writeFile(config, test::readFile(config) + "\r\n");

    FileCounters& counters = fileCounters();
    const std::uint64_t parses = counters.iniParses;
    const std::uint64_t replacements = counters.replacements;
    ASSERT_EQ(runInProcess({"set", "led=steady", "--data-dir", data}), 0);
    EXPECT_EQ(counters.iniParses - parses, 1u);
    EXPECT_EQ(counters.replacements - replacements, 1u);

    // Several values are still one replacement; a refused one is none.
    const std::uint64_t before = counters.replacements;
    ASSERT_EQ(runInProcess({"set", "led=off", "wheel=reversed", "dpi1=800", "--data-dir", data}),
              0);
    EXPECT_EQ(counters.replacements - before, 1u);
    ASSERT_EQ(runInProcess({"set", "led=off", "wheel=sideways", "--data-dir", data}), 64);
    EXPECT_EQ(counters.replacements - before, 1u);
}

}  // namespace
}  // namespace mdx
