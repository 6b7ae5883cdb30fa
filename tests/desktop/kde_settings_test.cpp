#include "desktop/kde_settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "desktop/desktop_outcome.h"
#include "desktop/session_bus_fixture.h"
#include "desktop/test_mouse.h"
#include "ini/ini_test_files.h"
#include "ini/regular_file.h"
#include "support/hostile_paths.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;

// This mouse's pointer, its keyboard interface (same ids, not a pointer), and another mouse.
const std::vector<test::FakeInputDevice> kDevices{
    {"event5", "MIRODEX Gaming Mouse", 0x18F8, 0x1286, true, 0.0},
    {"event6", "MIRODEX Gaming Mouse Keyboard", 0x18F8, 0x1286, false, 0.0},
    {"event9", "Other Optical Mouse", 0x046D, 0xC077, true, 0.25},
};

class KdeSettingsTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start"; }

    std::unique_ptr<SystemSettings> kde(bool wayland) {
        return makeKdeSettings({folder.path(), bus.address(), kMouse, wayland});
    }

    test::TempDir folder;
    test::PrivateBus bus;
};

TEST_F(KdeSettingsTest, WaylandChangesOnlyThisMousesKWinDeviceAndKeepsItInItsGroup) {
    test::FakeKWin kwin(bus.address(), kDevices);
    ASSERT_TRUE(kwin.serving()) << kwin.error();
    test::writeFile(folder / "kcminputrc",
                    "[Libinput][6392][4742][MIRODEX Gaming Mouse Keyboard]\nNaturalScroll=true\n\n"
                    "[Mouse]\ncursorTheme=breeze_cursors\n");
    auto settings = kde(true);
    EXPECT_EQ(settings->name(), "kwin");
    ASSERT_TRUE(settings->support().canSetPointerSpeed())
        << settings->support().pointerSpeedProblem;
    EXPECT_EQ(settings->pointerSpeed(), kNeutralPointerSpeed);

    const DesktopOutcome applied = setDesktopSettings(*settings, 3, 5);
    EXPECT_TRUE(applied.complete()) << applied.summary();
    EXPECT_DOUBLE_EQ(kwin.acceleration("event5"), accelerationOfSpeed(3));
    EXPECT_DOUBLE_EQ(kwin.acceleration("event6"), 0.0);
    EXPECT_DOUBLE_EQ(kwin.acceleration("event9"), 0.25);
    EXPECT_EQ(settings->pointerSpeed(), 3);
    EXPECT_EQ(test::readFile(folder / "kcminputrc"),
              "[Libinput][6392][4742][MIRODEX Gaming Mouse Keyboard]\nNaturalScroll=true\n\n"
              "[Mouse]\ncursorTheme=breeze_cursors\n\n"
              "[Libinput][6392][4742][MIRODEX Gaming Mouse]\n"
              "PointerAcceleration=" +
                  formatAcceleration(accelerationOfSpeed(3)) + "\n");
    EXPECT_NE(test::readFile(folder / "kdeglobals").find("WheelScrollLines=5"), std::string::npos);
    EXPECT_GE(kwin.notifications(2), 2);  // one for the speed, one for the wheel lines

    // The exit: back to neutral on the same device, the other mouse still untouched.
    EXPECT_TRUE(setNeutralPointerSpeed(*settings).complete());
    EXPECT_DOUBLE_EQ(kwin.acceleration("event5"), 0.0);
    EXPECT_DOUBLE_EQ(kwin.acceleration("event9"), 0.25);
    EXPECT_EQ(kwin.accelerationWrites(), 2);
    EXPECT_EQ(test::readFile(folder / "kcminputrc"),
              "[Libinput][6392][4742][MIRODEX Gaming Mouse Keyboard]\nNaturalScroll=true\n\n"
              "[Mouse]\ncursorTheme=breeze_cursors\n\n"
              "[Libinput][6392][4742][MIRODEX Gaming Mouse]\nPointerAcceleration=0\n");
    EXPECT_EQ(settings->wheelScrollLines(), 5);
}

TEST_F(KdeSettingsTest, WaylandWithoutKWinOrWithoutTheMouseSaysWhy) {
    {
        auto settings = kde(true);
        EXPECT_FALSE(settings->support().canSetPointerSpeed());
        const DesktopOutcome outcome = setDesktopSettings(*settings, 14, 4);
        ASSERT_EQ(outcome.notApplied.size(), 1u) << outcome.summary();
        EXPECT_NE(
            outcome.summary().find("pointer speed (14): KWin's input devices cannot be listed"),
            std::string::npos)
            << outcome.summary();
        EXPECT_EQ(settings->wheelScrollLines(), 4);  // the wheel lines still reach kdeglobals
    }
    test::FakeKWin kwin(bus.address(), {kDevices[2]});
    ASSERT_TRUE(kwin.serving()) << kwin.error();
    auto settings = kde(true);
    EXPECT_EQ(settings->pointerSpeed(), std::nullopt);
    const Status set = settings->setPointerSpeed(14);
    EXPECT_EQ(set.message(), "the mouse is not among KWin's pointer devices");
    EXPECT_DOUBLE_EQ(kwin.acceleration("event9"), 0.25);
}

TEST_F(KdeSettingsTest, X11KeepsTheMouseGroupAndNotifiesOverTheBus) {
    test::FakeKWin listener(bus.address(), {});
    ASSERT_TRUE(listener.serving()) << listener.error();
    test::writeFile(folder / "kcminputrc",
                    "[Mouse]\ncursorTheme=breeze_cursors\n\n[Keyboard]\nNumLock=2\n");
    auto settings = kde(false);
    EXPECT_EQ(settings->name(), "kde-x11");
    EXPECT_EQ(settings->pointerSpeed(), kNeutralPointerSpeed);  // nothing stored: the default
    EXPECT_EQ(settings->wheelScrollLines(), 3);
    EXPECT_TRUE(setDesktopSettings(*settings, 15, 7).complete());
    EXPECT_EQ(settings->pointerSpeed(), 15);
    EXPECT_EQ(settings->wheelScrollLines(), 7);
    EXPECT_EQ(test::readFile(folder / "kcminputrc"),
              "[Mouse]\ncursorTheme=breeze_cursors\nXLbInptPointerAcceleration=0.5\n\n"
              "[Keyboard]\nNumLock=2\n");
    EXPECT_GE(listener.notifications(2), 2);

    test::writeFile(folder / "kdeglobals", "[KDE]\nWheelScrollLines=junk\n");
    EXPECT_EQ(settings->wheelScrollLines(), std::nullopt);
}

}  // namespace
}  // namespace mdx

namespace mdx {
namespace {

// Enough of what stands at path to tell that nothing was written or replaced there: the kind,
// inode, size and time of the entry and of what a link leads to, and what a regular file holds.
std::string snapshot(const fs::path& path) {
    const auto describe = [](const struct stat& info) {
        return std::to_string(info.st_mode) + ' ' + std::to_string(info.st_ino) + ' ' +
               std::to_string(info.st_size) + ' ' + std::to_string(info.st_mtim.tv_sec) + '.' +
               std::to_string(info.st_mtim.tv_nsec);
    };
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) {
        return "missing";
    }
    std::string text = describe(entry);
    struct stat target {};
    if (S_ISLNK(entry.st_mode)) {
        text += " -> " + fs::read_symlink(path).string();
        if (::stat(path.c_str(), &target) == 0) {
            text += ' ' + describe(target);
        }
    } else {
        target = entry;
    }
    // The contents as well, for a write in place within one tick of the file times; a file too
    // large for the program to read is told by its status alone (reading megabytes twice per
    // case is most of this test's time in the sanitizer trees).
    if (S_ISREG(target.st_mode) &&
        static_cast<std::size_t>(target.st_size) <= kMaxSettingsFileBytes) {
        text += '\n' + test::readFile(path);
    }
    return text;
}

// A file whose owner is not this process's user: root gives one away, others find one of root's.
fs::path fileOfAnotherUser(const fs::path& dir) {
    if (::geteuid() != 0) {
        return "/etc/passwd";
    }
    const fs::path file = dir / "theirs";
    test::writeFile(file, "[Mouse]\nXLbInptPointerAcceleration=0\n");
    EXPECT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    return file;
}

// Everything but a readable regular file (or a link to one of the user's) that can stand where
// KDE keeps a file, and what the outcome says after the file's name.
struct BadFile {
    std::string name;
    std::function<void(const fs::path&)> make;
    std::string problem;
};

std::vector<BadFile> badFiles() {
    const std::string kdeFile = "[Keyboard]\nNumLock=2\n\n[Mouse]\ncursorTheme=breeze\n";
    const auto hostile = [&](test::HostilePath kind, std::string problem) {
        return BadFile{
            test::hostileName(kind),
            [kind, kdeFile](const fs::path& file) { test::makeHostile(file, kind, kdeFile); },
            std::move(problem)};
    };
    std::vector<BadFile> files{
        hostile(test::HostilePath::Folder, "is a folder, not a file"),
        hostile(test::HostilePath::Fifo, "is not a regular file"),
        hostile(test::HostilePath::LinkToDevZero,
                "is a symbolic link to something other than a regular file"),
        hostile(test::HostilePath::DanglingLink, "is a symbolic link to nothing"),
        {"TooLarge",
         [](const fs::path& file) {
             test::writeFile(file, "[KDE]\n");
             fs::resize_file(file, kMaxSettingsFileBytes + 1);
         },
         "is too large"},
        {"LinkToAnotherUsersFile",
         [](const fs::path& file) {
             fs::create_symlink(fileOfAnotherUser(file.parent_path()), file);
         },
         "is a symbolic link to a file of another user"},
    };
    if (test::hostileForThisProcess(test::HostilePath::Unreadable)) {
        files.push_back(
            hostile(test::HostilePath::Unreadable, "cannot be read: Permission denied"));
    }
    return files;
}

// A KDE file that cannot be read is never written, and the outcome names the setting, the
// file and the reason; the other setting still reaches its file. On Wayland KWin keeps its
// speed too, so the session and the next one agree. Wheel lines at KDE's default of three
// are still reported: the file's value is unknown.
TEST_F(KdeSettingsTest, AFileThatCannotBeReadIsNeverWrittenAndTheOutcomeSaysWhy) {
    test::FakeKWin kwin(bus.address(), kDevices);
    ASSERT_TRUE(kwin.serving()) << kwin.error();
    struct Group {
        const char* name;
        bool wayland;
        const char* badFile;
        const char* goodFile;
        std::string note;  // before the file's name
        const char* written;
    };
    const Group groups[] = {
        {"Wayland speed", true, "kcminputrc", "kdeglobals",
         "pointer speed (3): ", "[KDE]\nWheelScrollLines=5\n"},
        {"X11 speed", false, "kcminputrc", "kdeglobals",
         "pointer speed (3): ", "[KDE]\nWheelScrollLines=5\n"},
        {"Wayland wheel", true, "kdeglobals", "kcminputrc", "wheel lines (3): ",
         "[Libinput][6392][4742][MIRODEX Gaming Mouse]\nPointerAcceleration=-0.7777777777777778\n"},
        {"X11 wheel", false, "kdeglobals", "kcminputrc",
         "wheel lines (3): ", "[Mouse]\nXLbInptPointerAcceleration=-0.7777777777777778\n"},
    };
    for (const Group& group : groups) {
        for (const BadFile& bad : badFiles()) {
            SCOPED_TRACE(std::string(group.name) + ", " + bad.name);
            const test::TempDir dir;
            const fs::path badPath = dir / group.badFile;
            bad.make(badPath);
            const std::string before = snapshot(badPath);
            const bool speedIsBad = std::string(group.badFile) == "kcminputrc";

            auto settings = makeKdeSettings({dir.path(), bus.address(), kMouse, group.wayland});
            const DesktopOutcome outcome = setDesktopSettings(*settings, 3, speedIsBad ? 5 : 3);
            ASSERT_EQ(outcome.notApplied.size(), 1u) << outcome.summary();
            EXPECT_EQ(outcome.notApplied[0], group.note + badPath.string() + ' ' + bad.problem);
            EXPECT_EQ(snapshot(badPath), before);
            EXPECT_EQ(test::readFile(dir / group.goodFile), group.written);
            EXPECT_DOUBLE_EQ(kwin.acceleration("event5"),
                             group.wayland && !speedIsBad ? accelerationOfSpeed(3) : 0.0);
            const DesktopSupport support = settings->support();
            EXPECT_EQ(support.canSetPointerSpeed(), !speedIsBad);
            EXPECT_EQ(support.canSetWheelLines(), speedIsBad);
            EXPECT_EQ(setNeutralPointerSpeed(*settings).complete(), !speedIsBad);
        }
    }
}

// KDE's names are case-sensitive: "[kde]" and "[mouse]" are not its groups and stay as they
// are; reading them would take another program's values.
TEST_F(KdeSettingsTest, X11GroupsMatchOnlyWithKdesOwnCase) {
    const std::string input = "[mouse]\nXLbInptPointerAcceleration=1\n";
    const std::string globals = "[kde]\nWheelScrollLines=9\n";
    test::writeFile(folder / "kcminputrc", input);
    test::writeFile(folder / "kdeglobals", globals);
    auto settings = kde(false);
    EXPECT_EQ(settings->pointerSpeed(), kNeutralPointerSpeed);
    EXPECT_EQ(settings->wheelScrollLines(), 3);
    EXPECT_TRUE(setDesktopSettings(*settings, 20, 9).complete());
    EXPECT_EQ(test::readFile(folder / "kcminputrc"),
              input + "\n[Mouse]\nXLbInptPointerAcceleration=1\n");
    EXPECT_EQ(test::readFile(folder / "kdeglobals"), globals + "\n[KDE]\nWheelScrollLines=9\n");
}

// Settings kept elsewhere and linked into the config folder are the user's to keep so: the
// link stays and the file it leads to gets the value.
TEST_F(KdeSettingsTest, ALinkToTheUsersOwnFileIsWrittenThrough) {
    fs::create_directory(folder / "dotfiles");
    test::writeFile(folder / "dotfiles" / "kdeglobals", "[KDE]\nWheelScrollLines=3\n");
    fs::create_symlink("dotfiles/kdeglobals", folder / "kdeglobals");
    auto settings = kde(false);
    EXPECT_TRUE(setDesktopSettings(*settings, 10, 6).complete());
    EXPECT_EQ(fs::read_symlink(folder / "kdeglobals"), "dotfiles/kdeglobals");
    EXPECT_EQ(test::readFile(folder / "dotfiles" / "kdeglobals"), "[KDE]\nWheelScrollLines=6\n");
    EXPECT_EQ(settings->wheelScrollLines(), 6);
}

}  // namespace
}  // namespace mdx
