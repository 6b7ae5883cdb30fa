// The folder lock of read-modify-writes: it is re-entrant on the thread that holds it (the INI
// writes inside an edit join it), and excludes other threads and other processes from the read
// to the replacement, so no increment is lost.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "ini/atomic_file.h"
#include "ini/ini.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;

// One read-modify-write of the counter, as the commands edit config.ini.
bool increment(const fs::path& file) {
    const FolderLock lock(file);
    if (!lock.status()) {
        return false;
    }
    const int value = ini::readInt(file, "Count", "value", 16);
    return ini::writeString(file, "Count", "value", std::to_string(value + 1)).ok();
}

TEST(FolderLock, WritesInsideAnEditJoinTheLockOfTheirThread) {
    test::TempDir folder;
    const fs::path file = folder / "config.ini";
    const FolderLock outer(file);
    ASSERT_TRUE(outer.status().ok());
    // Another path of the same folder is the same lock.
    const FolderLock inner(folder.path() / "." / "Macro_EN.dat");
    EXPECT_TRUE(inner.status().ok());
    EXPECT_TRUE(ini::writeString(file, "Init", "CurConfig", "2").ok());
    EXPECT_TRUE(ini::deleteKey(file, "Init", "CurConfig").ok());
}

TEST(FolderLock, ThreadsOfOneProcessLoseNoIncrement) {
    test::TempDir folder;
    const fs::path file = folder / "config.ini";
    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                EXPECT_TRUE(increment(file));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(ini::readInt(file, "Count", "value", 16), kThreads * kRounds);
}

TEST(FolderLock, ProcessesLoseNoIncrement) {
    test::TempDir folder;
    const fs::path file = folder / "config.ini";
    constexpr int kProcesses = 3;
    constexpr int kRounds = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = ::fork();
        if (child == 0) {
            bool ok = true;
            for (int i = 0; i < kRounds; ++i) {
                ok = increment(file) && ok;
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(ini::readInt(file, "Count", "value", 16), kProcesses * kRounds);
}

TEST(FolderLock, AMissingFolderIsAnError) {
    test::TempDir folder;
    const FolderLock lock(folder / "gone" / "config.ini");
    ASSERT_FALSE(lock.status().ok());
    EXPECT_NE(lock.status().message().find("does not exist"), std::string::npos);
    // A failed lock leaves nothing held: the folder's writes go on.
    EXPECT_TRUE(ini::writeString(folder / "config.ini", "Init", "CurConfig", "1").ok());
}

}  // namespace
}  // namespace mdx
