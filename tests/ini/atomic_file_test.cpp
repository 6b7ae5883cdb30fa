// Replacing files: temporary files left by killed writers are cleaned up by the next write.

#include "ini/atomic_file.h"
#include "support/ended_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ini_test_files.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::ranges::sort(names);
    return names;
}

TEST(AtomicFile, WriteRemovesOnlyTheStaleTemporariesOfItsOwnFile) {
    test::TempDir folder;
    const std::string dead = std::to_string(test::endedProcess());
    const std::string self = std::to_string(::getpid());
    std::vector<std::string> kept = {
        ".config.ini.tmp1.0",             // pid 1 always runs
        ".macro.dat.tmp" + dead + ".0",   // another file's: its own next write cleans it
        ".config.ini.tmp" + dead + ".x",  // not a name a writer makes
        ".config.ini.tmp" + dead,
        "config.ini.tmp" + dead + ".0",
        ".config.ini.tmp" + dead + ".0.old",
    };
    // Names of this process's own writes, as a write in progress leaves them, or a killed writer
    // that had this pid: kept, and the write takes a name that is free (it may come to any of
    // these first, depending on how many files this process wrote before).
    for (int n = 0; n < 40; ++n) {
        kept.push_back(".config.ini.tmp" + self + "." + std::to_string(n));
    }
    const std::vector<std::string> stale = {".config.ini.tmp" + dead + ".0",
                                            ".config.ini.tmp" + dead + ".12"};
    for (const auto& names : {kept, stale}) {
        for (const std::string& name : names) {
            test::writeFile(folder / name, "partial");
        }
    }

    ASSERT_TRUE(replaceFile(folder / "config.ini", "[Init]\r\n").ok());

    std::vector<std::string> expected = kept;
    expected.push_back("config.ini");
    std::ranges::sort(expected);
    EXPECT_EQ(namesIn(folder.path()), expected);
    EXPECT_EQ(test::readFile(folder / "config.ini"), "[Init]\r\n");
}

}  // namespace
}  // namespace mdx
