// The INI store on disk: atomic replacement, refused writes, locking, and the parse cache.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ini/ini.h"
#include "ini/ini_cache.h"
#include "ini_test_files.h"

namespace mdx::ini {
namespace {

namespace fs = std::filesystem;

// A failed stat marks the test as failed but still returns, with a zeroed struct: EXPECT does not
// leave the function, and ASSERT cannot be used where a value is returned.
struct stat statOf(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return st;
}

// The order of a directory iterator is unspecified and the names are not sorted here, so compare
// the result directly only where at most one name is expected.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Runs check in a child process that has no right to write what its permissions forbid (root
// drops to nobody), and reports whether check returned true there.
bool runUnprivileged(const std::function<bool()>& check) {
    const pid_t pid = fork();
    if (pid == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. Status 2 means the rights could not be dropped, and the caller gets false for it as
        // for a failed check.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(2);
        }
        // _exit ends the child without running destructors or exit handlers, so it neither removes
        // the parent's temporary folder nor flushes output buffers copied by fork. An EXPECT
        // failing in the child would not reach the parent, which is why check returns a bool.
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal also counts as false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(IniFile, MissingFolderIsAnErrorAndCreatesNothing) {
    test::TempDir folder;
    const Status status = writeString(folder / "none" / "config.ini", "S", "k", "1");
    EXPECT_FALSE(status);
    EXPECT_NE(status.message().find("does not exist"), std::string::npos) << status.message();
    // Neither the missing folder nor a temporary file may have been left in the parent folder.
    EXPECT_TRUE(namesIn(folder.path()).empty());
}

TEST(IniFile, FolderInPlaceOfTheFileIsAnError) {
    test::TempDir folder;
    fs::create_directory(folder / "config.ini");
    EXPECT_FALSE(writeString(folder / "config.ini", "S", "k", "1"));
    EXPECT_TRUE(fs::is_directory(folder / "config.ini"));
    // The one entry is the folder itself, so the failed write left no temporary file beside it.
    EXPECT_EQ(namesIn(folder.path()).size(), 1u);
}

TEST(IniFile, LineBreaksAreRefusedAndNothingIsWritten) {
    test::TempDir folder;
    const auto file = folder / "config.ini";
    const std::string before = "[S]\r\nk=1\r\n";
    test::writeFile(file, before);
    // In each row the first write is valid and the second has a line break in its value, key or
    // section. Stored as given, "2\r\n[Evil]" would end the line and start a new section.
    const Write refused[][2] = {
        {{"S", "a", "1"}, {"S", "k", "2\r\n[Evil]"}}, {{"S", "a", "1"}, {"S", "k", "2\n"}},
        {{"S", "a", "1"}, {"S", "k", "\r2"}},         {{"S", "a", "1"}, {"S", "k\nx", "2"}},
        {{"S", "a", "1"}, {"S\r", "k", "2"}},
    };
    for (const auto& writes : refused) {
        // The valid first write must be dropped together with the refused one; the comparison
        // after the loop would show a=1 otherwise.
        const Status status = writeStrings(file, writes);
        EXPECT_FALSE(status) << writes[1].value;
        EXPECT_NE(status.message().find("line break"), std::string::npos) << status.message();
        // The same write is refused by itself too, not just as part of a batch.
        EXPECT_FALSE(writeString(file, writes[1].section, writes[1].key, writes[1].value));
    }
    EXPECT_EQ(test::readFile(file), before);
}

TEST(IniFile, WriteReplacesTheFileAndKeepsItsPermissions) {
    test::TempDir folder;
    const auto file = folder / "config.ini";
    test::writeFile(file, "[S]\r\nk=1\r\n");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    if (geteuid() == 0) {  // root writing a user's file leaves it the user's
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }
    // Taken after the chmod and chown, so it holds the values that the replacement has to carry
    // over.
    const struct stat before = statOf(file);

    ASSERT_TRUE(writeString(file, "S", "k", "2"));
    const struct stat after = statOf(file);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed into place, not an overwrite
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    // When root runs the test, a newly created file would belong to root; the write has to hand it
    // to the old file's owner and group.
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"config.ini"});  // no temp left
}

TEST(IniFile, NewFileFollowsTheUmask) {
    test::TempDir folder;
    // A mask of 027 takes write from the group and everything from others: 0666 becomes 0640. The
    // mask belongs to the whole process, so it is put back before the ASSERT, which may leave the
    // test early.
    const mode_t mask = ::umask(027);
    const Status status = writeString(folder / "new.ini", "S", "k", "1");
    ::umask(mask);
    ASSERT_TRUE(status);
    EXPECT_EQ(statOf(folder / "new.ini").st_mode & 07777, 0640u);
}

TEST(IniFile, WriteOfTheSameValueLeavesTheFileAlone) {
    test::TempDir folder;
    const auto file = folder / "config.ini";
    test::writeFile(file, "[S]\nk = 1\n");
    const struct stat before = statOf(file);
    // Section and key are found in another case and the value is equal, so the line is not even
    // rewritten from "k = 1" to "K=1".
    ASSERT_TRUE(writeString(file, "s", "K", "1"));
    // Deleting a key that is not there succeeds and does not write either.
    ASSERT_TRUE(deleteKey(file, "S", "missing"));
    const struct stat after = statOf(file);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // The inode alone would miss a rewrite in place, which keeps the inode but moves the
    // modification time.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST(IniFile, ReadOnlyFileOrFolderIsAnErrorAndKeepsTheOldFile) {
    for (const bool readOnlyFolder : {false, true}) {
        SCOPED_TRACE(readOnlyFolder ? "read-only folder" : "read-only file");
        test::TempDir folder;
        const auto file = folder / "config.ini";
        const std::string before = "[S]\r\nk=1\r\n";
        test::writeFile(file, before);
        // Replacing a file by rename needs write permission on the folder, not on the file. In the
        // read-only file case the rename would therefore go through, and the write has to respect
        // the file's own mode.
        ASSERT_EQ(::chmod(file.c_str(), readOnlyFolder ? 0666 : 0444), 0);
        // Whichever of the two is not under test is opened to everybody, so that the unprivileged
        // child can only be stopped by the other.
        ASSERT_EQ(::chmod(folder.path().c_str(), readOnlyFolder ? 0555 : 0777), 0);
        // Root passes permission checks, so the write runs in a child without its rights. The
        // child also checks that the message names the file and that the old value still reads
        // after the failure.
        EXPECT_TRUE(runUnprivileged([&] {
            const Status status = writeString(file, "S", "k", "2");
            return !status && status.message().find("config.ini") != std::string::npos &&
                   readString(file, "S", "k", 256) == "1";
        }));
        EXPECT_EQ(test::readFile(file), before);
        EXPECT_EQ(namesIn(folder.path()).size(), 1u);
    }
}

TEST(IniFile, SymbolicLinkStaysALink) {
    test::TempDir folder;
    fs::create_directory(folder / "real");
    const auto target = folder / "real" / "config.ini";
    test::writeFile(target, "[S]\r\nk=1\r\n");
    // The target lies in another folder. Renaming a new file over the link would turn the link
    // into a plain file and leave the target old, so the write must follow the link first.
    fs::create_symlink(target, folder / "config.ini");
    ASSERT_TRUE(writeString(folder / "config.ini", "S", "k", "2"));
    EXPECT_TRUE(fs::is_symlink(folder / "config.ini"));
    EXPECT_EQ(test::readFile(target), "[S]\r\nk=2\r\n");

    // A relative target counts from the folder of the link, not from the working directory, and
    // the write creates the file it names.
    fs::create_symlink("real/new.ini", folder / "link.ini");  // relative, to no file yet
    ASSERT_TRUE(writeString(folder / "link.ini", "S", "k", "3"));
    EXPECT_TRUE(fs::is_symlink(folder / "link.ini"));
    EXPECT_EQ(test::readFile(folder / "real" / "new.ini"), "[S]\r\nk=3\r\n");
}

TEST(IniFile, HugeValuesAndJunkSurviveWrites) {
    test::TempDir folder;
    const auto file = folder / "junk.ini";
    // The fixed seed gives the same junk on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string junk(4096, '\0');
    for (char& c : junk) {
        c = static_cast<char>(random() & 0xFF);
    }
    junk[0] = '\x80';  // never a BOM
    test::writeFile(file, junk + "\r\n[S]\r\n");
    const std::string huge(100000, 'h');
    ASSERT_TRUE(writeString(file, "S", "huge", huge));
    // This second write has to get past the 100000-character line that the first one stored.
    ASSERT_TRUE(writeString(file, "S", "after", "1"));
    // The buffer counts a terminator, so one more than the length is needed to read the value
    // whole.
    EXPECT_EQ(readString(file, "S", "huge", huge.size() + 1), huge);
    EXPECT_EQ(readString(file, "S", "after", 256), "1");
    // The 4096 junk bytes and the CR LF after them must come through both writes unchanged, though
    // they are neither sections nor keys.
    EXPECT_EQ(test::readFile(file).substr(0, junk.size() + 2), junk + "\r\n");
}

// Another program changing the file between two reads: the second read sees the change, even
// when size, inode and modification time stay the same.
TEST(IniCache, SeesChangesByOtherPrograms) {
    test::TempDir folder;
    const auto file = folder / "config.ini";
    test::writeFile(file, "[S]\r\nk=1\r\n");
    // This read fills the cache; each later read has to notice that the parsed document is out of
    // date.
    EXPECT_EQ(readString(file, "S", "k", 256), "1");
    const struct stat first = statOf(file);

    test::writeFile(file, "[S]\r\nk=2\r\n");  // in place, same size
    // Putting back the first modification time leaves size, inode and that time equal to what the
    // cache saw.
    const timespec times[2] = {first.st_atim, first.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(readString(file, "S", "k", 256), "2");

    test::writeFile(folder / "new.ini", "[S]\r\nk=3\r\n");
    fs::rename(folder / "new.ini", file);
    EXPECT_EQ(readString(file, "S", "k", 256), "3");

    fs::remove(file);
    // A removed file reads as empty and not from the document parsed before.
    EXPECT_EQ(readString(file, "S", "k", 256), "");
}

TEST(IniCache, ParsesAnUnchangedFileOnce) {
    test::TempDir folder;
    const auto file = folder / "config.ini";
    test::writeFile(file, "[S]\r\nk=1\r\n");
    // A fresh file is compared by its bytes; once its times are a tick old (tick 0 here), by
    // its stamp alone. Both reuse the parsed document.
    for (const auto tick :
         {std::chrono::nanoseconds(std::chrono::hours(1)), std::chrono::nanoseconds(0)}) {
        ParseCache cache(tick);
        const auto first = cache.load(file).document;
        // This compares the identity of the parsed document, not its text: an equal but newly
        // parsed one would fail.
        EXPECT_EQ(cache.load(file).document, first);
        EXPECT_EQ(cache.load(file).document, first);
    }
}

// Sets the modification time, which also sets the change time to now.
void setModified(const fs::path& file, timespec modified) {
    // UTIME_OMIT leaves the access time as it is.
    const timespec times[2] = {{0, UTIME_OMIT}, modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Waits until the clock of file times has moved on, so that the next change of file gets a
// change time it did not have before (file times advance in ticks of a few milliseconds).
void awaitNextTimeTick(const fs::path& file) {
    const timespec before = statOf(file).st_ctim;
    while (statOf(file).st_ctim.tv_sec == before.tv_sec &&
           statOf(file).st_ctim.tv_nsec == before.tv_nsec) {
        // Setting the mode it already has changes only the change time, not content, modification
        // time or inode. If chmod fails, the ASSERT leaves the function, so the loop cannot run
        // on.
        ASSERT_EQ(::chmod(file.c_str(), statOf(file).st_mode & 07777), 0);
    }
}

// With a tick of 0 a stamp counts as settled at once, so only the stamp decides.
TEST(IniCache, SettledStampNoticesEveryChange) {
    test::TempDir folder;
    const auto file = folder / "config.ini";
    // A cache of its own, so its tick can be chosen and no other test's reads are in it.
    ParseCache cache(std::chrono::nanoseconds(0));
    const auto value = [&] {
        const auto found = cache.load(file).document->find("S", "k");
        return found ? std::string(*found) : std::string("-");
    };
    test::writeFile(file, "[S]\r\nk=1\r\n");
    // A fixed time in the past lets the steps below repeat it exactly and so hold it still while
    // another part of the stamp changes.
    setModified(file, {1'000'000, 0});
    EXPECT_EQ(value(), "1");

    test::writeFile(file, "[S]\r\nk=22\r\n");  // size
    setModified(file, {1'000'000, 0});
    EXPECT_EQ(value(), "22");

    test::writeFile(file, "[S]\r\nk=33\r\n");  // modification time
    setModified(file, {2'000'000, 0});
    EXPECT_EQ(value(), "33");

    // Without the wait the write could fall into the same tick as the last one. The whole stamp
    // would then be equal, and the cache would rightly answer 33.
    awaitNextTimeTick(file);
    test::writeFile(file, "[S]\r\nk=44\r\n");  // change time only
    setModified(file, {2'000'000, 0});
    EXPECT_EQ(value(), "44");

    // Both files exist until the rename, so their inodes must differ, while size and modification
    // time are the same.
    test::writeFile(folder / "new.ini", "[S]\r\nk=55\r\n");  // inode
    setModified(folder / "new.ini", {2'000'000, 0});
    fs::rename(folder / "new.ini", file);
    EXPECT_EQ(value(), "55");
}

TEST(IniCache, SwitchedOffEveryReadParses) {
    test::TempDir folder;
    const auto file = folder / "config.ini";
    test::writeFile(file, "[S]\r\nk=1\r\n");
    ParseCache cache;
    cache.enabled = false;
    // Both results live until the comparison is done, so two separate documents cannot share an
    // address.
    EXPECT_NE(cache.load(file).document, cache.load(file).document);
}

// Used by the writers and by expectEveryKey, which must agree on how many keys there are.
constexpr int kWritesPerWriter = 25;

// Every write has its own key, such as w2_7 for writer 2 and n 7, so a failure names the write
// that was lost.
std::string keyOf(int writer, int n) {
    return "w" + std::to_string(writer) + "_" + std::to_string(n);
}

void expectEveryKey(const fs::path& file, int writers) {
    for (int writer = 0; writer < writers; ++writer) {
        for (int n = 0; n < kWritesPerWriter; ++n) {
            EXPECT_EQ(readInt(file, "S", keyOf(writer, n), 16), n) << keyOf(writer, n);
        }
    }
}

TEST(IniLocking, ThreadsLoseNoWrite) {
    test::TempDir folder;
    const auto file = folder / "config.ini";
    constexpr int kWriters = 4;
    std::vector<std::thread> threads;
    for (int writer = 0; writer < kWriters; ++writer) {
        // The writer number is copied because the loop changes it while the thread runs. The rest
        // is captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, writer] {
            for (int n = 0; n < kWritesPerWriter; ++n) {
                EXPECT_TRUE(writeString(file, "S", keyOf(writer, n), std::to_string(n)));
                // Reads the next writer's key, with the last writer reading the first's. It may
                // not be written yet, so the result is ignored; the call is there to mix reads
                // with the replacements.
                readString(file, "S", keyOf((writer + 1) % kWriters, n), 16);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Each write puts a whole new file in place, so two that started from the same old content
    // would lose one of the keys. All 4 times 25 must be there.
    expectEveryKey(file, kWriters);
}

TEST(IniLocking, ProcessesLoseNoWrite) {
    test::TempDir folder;
    const auto file = folder / "config.ini";
    constexpr int kWriters = 3;
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer) {
        const pid_t pid = fork();
        if (pid == 0) {
            bool ok = true;
            for (int n = 0; n < kWritesPerWriter; ++n) {
                // The write stands before && so that it is still made after an earlier one failed.
                ok = writeString(file, "S", keyOf(writer, n), std::to_string(n)).ok() && ok;
            }
            // A failure inside the child is known only there, so it is passed on as the exit
            // status.
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    expectEveryKey(file, kWriters);
}

}  // namespace
}  // namespace mdx::ini

namespace mdx::ini {
namespace {

TEST(IniSnapshot, ReadsOneVersionOfTheFile) {
    test::TempDir folder;
    const auto file = folder / "config.ini";
    test::writeFile(file, "[Config1]\r\nDPI_SET0=123456\r\nNAME=\"abc\"\r\n");
    // Taken before the write, so it must go on giving the old values.
    const Snapshot before = snapshot(file);
    ASSERT_TRUE(writeString(file, "Config1", "DPI_SET0", "7"));
    // A buffer of 5 keeps four characters, so 123456 reads as 1234; names ignore case here too.
    EXPECT_EQ(before.readInt("config1", "dpi_set0", 5), 1234);
    // The quotes are removed first, then a buffer of 3 keeps two characters of abc.
    EXPECT_EQ(before.readString("Config1", "NAME", 3), "ab");
    EXPECT_EQ(snapshot(file).readInt("Config1", "DPI_SET0", 5), 7);
    // A missing file gives a snapshot that reads as empty, not an error.
    EXPECT_EQ(snapshot(folder / "missing.ini").readString("Config1", "NAME", 256), "");
}

}  // namespace
}  // namespace mdx::ini
