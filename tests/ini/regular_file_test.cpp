// Reading a file that must be small and regular: whatever else stands in its place is reported
// at once, never waited on or read without end.

#include "ini/regular_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/hostile_paths.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

using State = RegularFileRead::State;
using test::HostilePath;

// The limit is inclusive: five bytes pass with a limit of 5 and are TooLarge with 4.
TEST(RegularFile, ReadsARegularFileUpToTheLimit) {
    const test::TempDir dir;
    test::writeFile(dir / "a.ini", "12345");
    const RegularFileRead read = readRegularFile(dir / "a.ini", 5);
    ASSERT_TRUE(read.ok()) << read.problem();
    EXPECT_EQ(read.bytes, "12345");
    // Both stat records must name the same inode, since nothing replaces the file during this
    // read.
    EXPECT_EQ(read.opened.st_ino, read.closed.st_ino);

    EXPECT_EQ(readRegularFile(dir / "a.ini", 4).state, State::TooLarge);
    EXPECT_EQ(readRegularFile(dir / "none.ini", 5).state, State::Missing);
    // A missing parent folder gives the same state as a missing file, and so does the empty path
    // below.
    EXPECT_EQ(readRegularFile(dir / "none" / "a.ini", 5).state, State::Missing);
    EXPECT_EQ(readRegularFile("", 5).state, State::Missing);
}

// A plain open of a FIFO for reading blocks until a writer comes, and /dev/zero never reaches an
// end, so a careless read would hang here instead of failing. Links are judged by their target,
// which is why the dangling one counts as Missing.
TEST(RegularFile, ReportsEveryOtherKindOfPathWithoutWaiting) {
    struct Case {
        HostilePath kind;
        State expected;
        std::string problem;
    };
    const Case cases[] = {
        {HostilePath::Folder, State::Folder, "is a folder"},
        {HostilePath::Fifo, State::NotRegular, "not a regular file"},
        {HostilePath::LinkToDevZero, State::NotRegular, "not a regular file"},
        {HostilePath::Unreadable, State::Unreadable, "cannot be read: Permission denied"},
        {HostilePath::DanglingLink, State::Missing, "does not exist"},
    };
    const test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(test::hostileName(c.kind));
        // Some kinds may be no obstacle to the current process, as file modes do not stop root
        // from reading. Such rows are passed over.
        if (!test::hostileForThisProcess(c.kind)) {
            continue;
        }
        // All rows use the same path, so each kind has to take the place of the one before.
        test::makeHostile(dir / "file", c.kind);
        const RegularFileRead read = readRegularFile(dir / "file", kMaxSettingsFileBytes);
        EXPECT_EQ(read.state, c.expected);
        EXPECT_NE(read.problem().find(c.problem), std::string::npos) << read.problem();
    }
}

TEST(RegularFile, RefusesAFinalLinkWhenAsked) {
    const test::TempDir dir;
    test::writeFile(dir / "target", "x");
    std::filesystem::create_symlink(dir / "target", dir / "link");
    // The limit of 1 fits the single byte of the target, so size cannot be what refuses the link
    // in the next check.
    EXPECT_TRUE(readRegularFile(dir / "link", 1, FinalLink::Follow).ok());
    EXPECT_EQ(readRegularFile(dir / "link", 1, FinalLink::Refuse).state, State::NotRegular);
    // Links in the folders above the file are still followed.
    std::filesystem::create_directory_symlink(dir.path(), dir / "folder-link");
    // folder-link points back to the temporary folder, so this path reaches the same target with a
    // link in the middle and a regular file at its end.
    EXPECT_TRUE(readRegularFile(dir / "folder-link" / "target", 1, FinalLink::Refuse).ok());
}

}  // namespace
}  // namespace mdx
