/*
 * Checks which folder locateDataDir picks for config.ini and the macro files, and what it copies
 * there. An explicit folder comes first, then a program folder that holds config.ini, then the
 * user's folder, which is created when missing. The fixture lays out all candidate folders under
 * one temporary root; a test changes the files or search_, calls locate(), then looks at paths_
 * and at the disk. The explicit folder and the user's folder are completed from the defaults, the
 * program's folder is not.
 */
#include "profile/data_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/hostile_paths.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

// A machine in a folder: the program's folder, the installed defaults, the source tree's res/
// and the user's configuration home.
class DataDir : public ::testing::Test {
  protected:
    DataDir() {
        for (const char* dir : {"bin", "installed", "source-res", "home"}) {
            fs::create_directory(root_ / dir);
        }
        // Each file's text names the folder it came from, and the two defaults folders hold
        // different macro files, so a test can tell a copy from the wrong source or a mix of both.
        writeFile(root_ / "installed/config.ini", "installed");
        writeFile(root_ / "installed/Macro_EN.dat", "installed en");
        writeFile(root_ / "installed/constMacro.dat", "installed const");
        writeFile(root_ / "source-res/config.ini", "source");
        writeFile(root_ / "source-res/Macro_CN.dat", "source cn");
        search_.executableDir = root_ / "bin";
        // Only the parent "home" exists at this point; the first start has to create the last part
        // itself.
        search_.userDir = root_ / "home" / "mdx-gmouse";
        // The order is the preference: the installed folder is tried before the source tree.
        search_.defaultsDirs = {root_ / "installed", root_ / "source-res"};
    }

    // paths_ changes only on success and otherwise keeps its earlier value, so a test must check
    // the returned status before it relies on paths_.
    Status locate() {
        Result<DataPaths> located = locateDataDir(search_);
        if (located) {
            paths_ = *located;
        }
        return located.status();
    }

    test::TempDir root_;
    DataDirSearch search_;
    DataPaths paths_;
};

TEST_F(DataDir, FirstStartCreatesTheUserFolderFromTheInstalledDefaults) {
    ASSERT_TRUE(locate());
    const fs::path user = root_ / "home" / "mdx-gmouse";
    EXPECT_EQ(paths_.dataDir(), user);
    EXPECT_EQ(paths_.configPath(), user / "config.ini");
    EXPECT_EQ(readFile(user / "config.ini"), "installed");
    EXPECT_EQ(readFile(user / "Macro_EN.dat"), "installed en");
    EXPECT_EQ(readFile(user / "constMacro.dat"), "installed const");
    EXPECT_FALSE(fs::exists(user / "Macro_CN.dat"));  // not installed: nothing mixed in
    // The mode must be exactly 0644; the mask drops the set-id and sticky bits from the
    // comparison.
    EXPECT_EQ(fs::status(user / "config.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
}

TEST_F(DataDir, WithoutAnInstallationTheSourceTreeFillsTheFolder) {
    // Without its config.ini the installed folder no longer counts as a source at all, although
    // its macro files are still there: Macro_EN.dat must not arrive below.
    fs::remove(root_ / "installed/config.ini");
    ASSERT_TRUE(locate());
    EXPECT_EQ(readFile(paths_.configPath()), "source");
    EXPECT_EQ(readFile(paths_.dataDir() / "Macro_CN.dat"), "source cn");
    EXPECT_FALSE(fs::exists(paths_.dataDir() / "Macro_EN.dat"));
}

TEST_F(DataDir, TheUsersFilesAreNeverReplacedOnlyCompleted) {
    fs::create_directories(search_.userDir);
    writeFile(search_.userDir / "config.ini", "mine");
    ASSERT_TRUE(locate());
    EXPECT_EQ(readFile(paths_.configPath()), "mine");
    EXPECT_EQ(readFile(search_.userDir / "Macro_EN.dat"), "installed en");
    // No temporary files are left behind.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(search_.userDir)) {
        ++files;
    }
    // The three are the user's own config.ini and the two macro files copied from the installed
    // folder.
    EXPECT_EQ(files, 3);
}

// Installed defaults are copied only from regular files: nothing waits on a FIFO or copies
// /dev/zero without end, and the rest of the folder is still filled.
TEST_F(DataDir, DefaultsThatAreNoFilesAreNotCopied) {
    for (const test::HostilePath kind : test::kHostilePaths) {
        if (!test::hostileForThisProcess(kind)) {
            continue;
        }
        // Existing files are never replaced, so a constMacro.dat left from the round before would
        // hide a copy that failed in this one.
        fs::remove_all(search_.userDir);
        test::makeHostile(root_ / "installed/Macro_EN.dat", kind, "installed en");
        ASSERT_TRUE(locate()) << test::hostileName(kind);
        // symlink_status looks at the link itself; a plain exists() follows it and would miss a
        // copied link whose target is gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(search_.userDir / "Macro_EN.dat")))
            << test::hostileName(kind);
        EXPECT_EQ(readFile(search_.userDir / "constMacro.dat"), "installed const");
    }
}

TEST_F(DataDir, AProgramFolderHoldingConfigIniIsAPortableLayout) {
    writeFile(root_ / "bin/config.ini", "portable");
    ASSERT_TRUE(locate());
    EXPECT_EQ(paths_.dataDir(), root_ / "bin");
    EXPECT_FALSE(fs::exists(root_ / "bin/Macro_EN.dat"));  // a portable folder is left alone
    // The user's folder is not even created when the portable layout is chosen.
    EXPECT_FALSE(fs::exists(search_.userDir));
}

TEST_F(DataDir, AnExplicitFolderComesFirstAndIsCompleted) {
    // The portable config.ini is there to compete: the explicit folder must win over it, and must
    // be filled from the defaults, not from bin.
    writeFile(root_ / "bin/config.ini", "portable");
    fs::create_directory(root_ / "chosen");
    search_.explicitDir = root_ / "chosen";
    ASSERT_TRUE(locate());
    EXPECT_EQ(paths_.dataDir(), root_ / "chosen");
    EXPECT_EQ(readFile(root_ / "chosen/config.ini"), "installed");
}

TEST_F(DataDir, SkinsComeFromTheDataFolderWhenItHasThem) {
    // Each round adds skins to a folder of higher rank: the source tree, then the installed
    // defaults, then the user's folder, which the first locate() created without any.
    fs::create_directories(root_ / "source-res/skins");
    ASSERT_TRUE(locate());
    EXPECT_EQ(paths_.skinsDir(), root_ / "source-res/skins");  // first defaults folder with skins
    fs::create_directories(root_ / "installed/skins");
    ASSERT_TRUE(locate());
    EXPECT_EQ(paths_.skinsDir(), root_ / "installed/skins");
    fs::create_directories(search_.userDir / "skins");
    ASSERT_TRUE(locate());
    EXPECT_EQ(paths_.skinsDir(), search_.userDir / "skins");
}

TEST_F(DataDir, MacroFilesByLanguage) {
    // These paths are only put together from the two folders; neither has to exist.
    const DataPaths paths("/data", "/skins");
    EXPECT_EQ(paths.userMacroPath(UiLanguage::english()), "/data/Macro_EN.dat");
    EXPECT_EQ(paths.userMacroPath(UiLanguage::fromSetting(2)),
              "/data/Macro_EN.dat");  // any language but Chinese
    EXPECT_EQ(paths.userMacroPath(UiLanguage::chinese()), "/data/Macro_CN.dat");
    EXPECT_EQ(paths.constMacroPath(), "/data/constMacro.dat");
    EXPECT_EQ(paths.factoryMacroPath(UiLanguage::english()), "/skins/INI_EN/defMacro.dat");
    EXPECT_EQ(paths.factoryMacroPath(UiLanguage::chinese()), "/skins/INI_CN/defMacro.dat");
}

TEST_F(DataDir, UnusableFoldersAreErrors) {
    writeFile(root_ / "a-file", "x");
    // The name config.ini exists here but is a directory, so a check for mere existence would
    // accept the folder.
    fs::create_directories(root_ / "config-is-a-folder/config.ini");
    struct Case {
        const char* what;
        fs::path explicitDir;
    };
    // An explicit folder that is set but empty is an error as well; it does not mean that none was
    // given, and no other folder is used instead.
    const Case cases[] = {
        {"missing folder", root_ / "missing"},
        {"a file", root_ / "a-file"},
        {"config.ini is a folder", root_ / "config-is-a-folder"},
        {"empty name", fs::path()},
    };
    for (const Case& c : cases) {
        search_.explicitDir = c.explicitDir;
        const Status located = locate();
        EXPECT_FALSE(located) << c.what;
        EXPECT_NE(located.message(), "") << c.what;
    }
}

TEST_F(DataDir, AUserFolderThatCannotBeCreatedIsAnError) {
    // The parent is a regular file, so creating a folder below it fails for every user, including
    // root, whom missing permissions would not stop.
    writeFile(root_ / "home-file", "x");
    search_.userDir = root_ / "home-file" / "mdx-gmouse";
    EXPECT_FALSE(locate());
}

}  // namespace
}  // namespace mdx
