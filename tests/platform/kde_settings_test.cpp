/*
 * Runs the KDE settings against a temporary configuration folder and a private message bus, with a
 * fake KWin serving the input devices. Under Wayland the pointer speed goes to the matching KWin
 * device and is also kept in that device's own group of kcminputrc; under X11 it is kept in the
 * [Mouse] group. Wheel lines go to kdeglobals in both cases. The tests compare file contents and
 * device values, so they also show that other groups and other mice stay as they were.
 */
#include "platform/kde_settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/desktop_outcome.h"
#include "platform/ini_test_files.h"
#include "platform/session_bus_fixture.h"

namespace mdx {
namespace {

// The group names in kcminputrc carry these ids in decimal: 0x18F8 is 6392 and 0x1286 is 4742.
constexpr MouseIds kMouse{0x18F8, 0x1286};

// This mouse's pointer, its keyboard interface (same ids, not a pointer), and another mouse.
const std::vector<test::FakeInputDevice> kDevices{
    {"event5", "MIRODEX Gaming Mouse", 0x18F8, 0x1286, true, 0.0},
    {"event6", "MIRODEX Gaming Mouse Keyboard", 0x18F8, 0x1286, false, 0.0},
    {"event9", "Other Optical Mouse", 0x046D, 0xC077, true, 0.25},
};

class KdeSettingsTest : public testing::Test {
  protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without a bus.
    void SetUp() override { ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start"; }

    // Hands over the test's own folder and bus address, which keeps the user's real configuration
    // and session out of the tests.
    std::unique_ptr<SystemSettings> kde(bool wayland) {
        return makeKdeSettings({folder.path(), bus.address(), kMouse, wayland});
    }

    test::TempDir folder;
    test::PrivateBus bus;
};

TEST_F(KdeSettingsTest, WaylandChangesOnlyThisMousesKWinDeviceAndKeepsItInItsGroup) {
    test::FakeKWin kwin(bus.address(), kDevices);
    ASSERT_TRUE(kwin.serving());
    // The file already has a group for the keyboard interface, whose ids are the same and whose
    // name begins with the mouse's name. Matching by ids or by prefix would put the speed into the
    // wrong group.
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
    // Speed 3 lies seven of nine steps below neutral, so the acceleration is -7/9, about -0.78.
    EXPECT_DOUBLE_EQ(kwin.acceleration("event5"), accelerationOfSpeed(3));
    EXPECT_DOUBLE_EQ(kwin.acceleration("event6"), 0.0);
    EXPECT_DOUBLE_EQ(kwin.acceleration("event9"), 0.25);
    EXPECT_EQ(settings->pointerSpeed(), 3);
    // The new group is appended after a blank line, and the text before it must come through
    // unchanged.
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
    // One write for speed 3 and one for the return to neutral; the wheel lines cause none.
    EXPECT_EQ(kwin.accelerationWrites(), 2);
    // Neutral is stored as an explicit 0 in the existing group, which is neither removed nor added
    // a second time.
    EXPECT_EQ(test::readFile(folder / "kcminputrc"),
              "[Libinput][6392][4742][MIRODEX Gaming Mouse Keyboard]\nNaturalScroll=true\n\n"
              "[Mouse]\ncursorTheme=breeze_cursors\n\n"
              "[Libinput][6392][4742][MIRODEX Gaming Mouse]\nPointerAcceleration=0\n");
    // Going back to neutral concerns the pointer speed alone, so the wheel lines set earlier
    // remain.
    EXPECT_EQ(settings->wheelScrollLines(), 5);
}

TEST_F(KdeSettingsTest, WaylandWithoutKWinOrWithoutTheMouseSaysWhy) {
    {
        // The bus is running but no fake KWin has been started on it yet. The failure has to be
        // reported for the speed alone and must not stop the wheel lines.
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
    // KWin now answers but lists just the other mouse. The speed must read as unknown, not
    // neutral, and setting it must not fall back to that device.
    test::FakeKWin kwin(bus.address(), {kDevices[2]});
    ASSERT_TRUE(kwin.serving());
    auto settings = kde(true);
    EXPECT_EQ(settings->pointerSpeed(), std::nullopt);
    const Status set = settings->setPointerSpeed(14);
    EXPECT_EQ(set.message(), "the mouse is not among KWin's pointer devices");
    EXPECT_DOUBLE_EQ(kwin.acceleration("event9"), 0.25);
}

TEST_F(KdeSettingsTest, X11KeepsTheMouseGroupAndNotifiesOverTheBus) {
    // No devices are needed here, as the fake merely counts the change notifications.
    test::FakeKWin listener(bus.address(), {});
    ASSERT_TRUE(listener.serving());
    test::writeFile(folder / "kcminputrc",
                    "[Mouse]\ncursorTheme=breeze_cursors\n\n[Keyboard]\nNumLock=2\n");
    auto settings = kde(false);
    EXPECT_EQ(settings->name(), "kde-x11");
    EXPECT_EQ(settings->pointerSpeed(), kNeutralPointerSpeed);  // nothing stored: the default
    EXPECT_EQ(settings->wheelScrollLines(), 3);
    EXPECT_TRUE(setDesktopSettings(*settings, 15, 7).complete());
    EXPECT_EQ(settings->pointerSpeed(), 15);
    EXPECT_EQ(settings->wheelScrollLines(), 7);
    // Speed 15 is five of ten steps above neutral, hence 0.5. The key joins the end of the
    // existing [Mouse] group, ahead of the blank line, and [Keyboard] is kept.
    EXPECT_EQ(test::readFile(folder / "kcminputrc"),
              "[Mouse]\ncursorTheme=breeze_cursors\nXLbInptPointerAcceleration=0.5\r\n\n"
              "[Keyboard]\nNumLock=2\n");
    EXPECT_GE(listener.notifications(2), 2);

    test::writeFile(folder / "kdeglobals", "[KDE]\nWheelScrollLines=junk\n");
    // A missing value reads as the default 3, but an unreadable one gives no value. The same
    // object sees the new text, so the file is read again on each request.
    EXPECT_EQ(settings->wheelScrollLines(), std::nullopt);
}

}  // namespace
}  // namespace mdx
