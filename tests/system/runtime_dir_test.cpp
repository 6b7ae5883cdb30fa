// The runtime folder without XDG_RUNTIME_DIR: a folder in the user's home, which no other local
// user can create first.

#include "system/runtime_dir.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "ini/ini_test_files.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;

using test::ScopedEnv;

// The owner given to folders that must look like someone else's; it has to differ from the user
// running the tests.
constexpr uid_t kOtherUser = 65534;  // nobody

TEST(RuntimeDir, WithoutXdgRuntimeDirUsesAPrivateFolderInTheHomeNotTheSharedOne) {
    test::TempDir home;
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
    // With both XDG variables out of the way, the location can come only from this temporary home,
    // and the real one is not touched.
    ScopedEnv homeVariable("HOME", home.path().string());

    // Another user takes the name the shared folder would have had (only when nobody else
    // uses it now, and it goes again at the end).
    const fs::path shared = "/tmp/mdx-gmouse-" + std::to_string(::getuid());
    // The order of the conditions matters. mkdir fails if the name exists, and then neither chown
    // here nor rmdir below touches a folder that this test did not create.
    const bool planted = ::getuid() == 0 && ::mkdir(shared.c_str(), 0755) == 0 &&
                         ::chown(shared.c_str(), kOtherUser, kOtherUser) == 0;

    // Asked while the planted folder is in place. The folder is removed before the first
    // assertion, so a failing test does not leave it in /tmp.
    const Result<fs::path> found = runtimeDir();
    if (planted) {
        ::rmdir(shared.c_str());
    }

    ASSERT_TRUE(found) << found.message();
    const fs::path dir = *found;
    EXPECT_EQ(dir, home.path() / ".cache" / "mdx-gmouse-runtime");
    struct stat info {};
    // lstat does not follow links, so a symlink in place of the folder would show its own mode and
    // fail the check.
    ASSERT_EQ(::lstat(dir.c_str(), &info), 0);
    // The mask includes the setuid, setgid and sticky bits, so the mode must be exactly 0700.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, ::getuid());
    ASSERT_EQ(::lstat((home / ".cache").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u) << "a cache folder made here is private";
}

TEST(RuntimeDir, FolderOfAnotherUserIsRefused) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    test::TempDir base;
    const fs::path dir = base / "taken";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    // The mode is already right, which leaves the owner as the one reason to refuse.
    ASSERT_EQ(::chown(dir.c_str(), kOtherUser, kOtherUser), 0);
    const Status status = ensurePrivateDir(dir);
    EXPECT_FALSE(status.ok());
    EXPECT_NE(status.message().find("owned by another user"), std::string::npos);
}

// The check reports what runtimeDir() would refuse or repair, and changes nothing itself.
TEST(RuntimeDir, ProblemsAreFoundWithoutChangingTheFolder) {
    test::TempDir base;
    const struct Case {
        const char* name;
        mode_t mode;  // 0: not a folder of the user
        bool otherUser;
        const char* problem;  // nullptr: none
    } cases[] = {
        {"private", 0700, false, nullptr},
        {"readable by others", 0755, false, nullptr},
        {"group writable", 0770, false, "writable by group or others"},
        {"world writable", 0777, false, "writable by group or others"},
        {"another user's", 0700, true, "owned by another user"},
    };
    for (const Case& c : cases) {
        if (c.otherUser && ::getuid() != 0) {
            continue;  // only root can give a folder to another user
        }
        const fs::path dir = base / c.name;
        ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
        // mkdir's mode is reduced by the umask: 0777 under a umask of 022 would become 0755 and
        // turn a bad case into a good one. chmod sets the bits as given.
        ASSERT_EQ(::chmod(dir.c_str(), c.mode), 0);
        if (c.otherUser) {
            ASSERT_EQ(::chown(dir.c_str(), kOtherUser, kOtherUser), 0);
        }
        const Status problem = privateDirProblem(dir);
        if (c.problem == nullptr) {
            EXPECT_TRUE(problem.ok()) << c.name << ": " << problem.message();
        } else {
            EXPECT_NE(problem.message().find(c.problem), std::string::npos)
                << c.name << ": " << problem.message();
            // The message must also name the folder, so that the user knows which one to look at.
            EXPECT_NE(problem.message().find(dir.string()), std::string::npos) << c.name;
        }
        struct stat info {};
        ASSERT_EQ(::lstat(dir.c_str(), &info), 0);
        // A folder reported as group writable must still be 0770 afterwards; repairing it is not
        // this function's job.
        EXPECT_EQ(info.st_mode & 07777, c.mode) << c.name << ": left as it was";
    }
    test::writeFile(base / "file", "");
    EXPECT_NE(privateDirProblem(base / "file").message().find("not a folder"), std::string::npos);
    // The link leads to the folder that passed as the first case, so it is refused for being a
    // link and not for its target.
    fs::create_directory_symlink(base / "private", base / "link");
    EXPECT_NE(privateDirProblem(base / "link").message().find("not a folder"), std::string::npos);
    EXPECT_TRUE(privateDirProblem(base / "absent").ok()) << "made when first needed";

    const ScopedEnv runtime("XDG_RUNTIME_DIR", base.path().string());
    const Result<fs::path> location = runtimeDirLocation();
    ASSERT_TRUE(location) << location.message();
    EXPECT_EQ(*location, base / "mdx-gmouse");
    // The location is just the variable's folder with a name appended, and asking for it must not
    // create that folder.
    EXPECT_FALSE(fs::exists(base / "mdx-gmouse")) << "locating makes nothing";
}

}  // namespace
}  // namespace mdx
