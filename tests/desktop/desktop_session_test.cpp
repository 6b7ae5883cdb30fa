/*
 * Checks which desktop family a session's type, desktop list and displays lead to, and what the
 * settings object made for such a session answers. Each DesktopSession is filled in by hand and
 * goes either straight to desktopFamilyOf or through desktopSettingsForSession, whose object is
 * then asked for its support and told to set values. Refusals are compared as whole sentences, so
 * a change of wording in the program has to be made here too.
 */
#include "desktop/desktop_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "desktop/desktop_outcome.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

TEST(DesktopSession, FamilyFollowsTheSessionTypeAndTheDesktopList) {
    struct Case {
        const char* sessionType;
        const char* desktop;
        bool x11;
        bool wayland;
        DesktopFamily family;
    };
    // The rows fix the order of the rules. One matching entry of the colon-separated list is
    // enough ("Budgie:GNOME"), case is ignored ("kde"), but an entry must match whole: "GNOMEISH"
    // is not GNOME. With both displays present the type "wayland" decides; with an empty type or
    // "tty" the display that is there does. With no display at all the result is NoDisplay, even
    // when the desktop is named.
    const Case cases[] = {
        {"wayland", "GNOME", false, true, DesktopFamily::Gnome},
        {"x11", "ubuntu:GNOME", true, false, DesktopFamily::Gnome},
        {"wayland", "Budgie:GNOME", false, true, DesktopFamily::Gnome},
        {"x11", "Pantheon", true, false, DesktopFamily::Gnome},
        {"x11", "X-Cinnamon", true, false, DesktopFamily::Cinnamon},
        {"wayland", "KDE", false, true, DesktopFamily::KdeWayland},
        {"x11", "KDE", true, false, DesktopFamily::KdeX11},
        {"", "kde", false, true, DesktopFamily::KdeWayland},
        {"x11", "XFCE", true, false, DesktopFamily::OtherX11},
        {"x11", "MATE", true, false, DesktopFamily::OtherX11},
        {"", "", true, false, DesktopFamily::OtherX11},
        {"tty", "", true, false, DesktopFamily::OtherX11},
        {"wayland", "sway", false, true, DesktopFamily::OtherWayland},
        {"wayland", "GNOMEISH", true, true, DesktopFamily::OtherWayland},
        {"tty", "", false, false, DesktopFamily::NoDisplay},
        {"", "GNOME", false, false, DesktopFamily::NoDisplay},
    };
    for (const Case& c : cases) {
        DesktopSession session;
        session.sessionType = c.sessionType;
        session.currentDesktop = c.desktop;
        session.x11Display = c.x11;
        session.waylandDisplay = c.wayland;
        EXPECT_EQ(desktopFamilyOf(session), c.family)
            << "'" << c.sessionType << "' '" << c.desktop << "'";
    }
}

TEST(DesktopSession, OtherWaylandCompositorsSayThePointerSpeedCannotBeSet) {
    DesktopSession session;
    session.sessionType = "wayland";
    session.currentDesktop = "sway";
    session.waylandDisplay = true;
    auto settings = desktopSettingsForSession(session);
    const DesktopSupport support = settings->support();
    EXPECT_EQ(support.family, "Wayland");
    EXPECT_FALSE(support.canSetPointerSpeed());
    // An unknown speed is nullopt, not some default number, and the setter below reports the
    // refusal by returning false.
    EXPECT_EQ(settings->pointerSpeed(), std::nullopt);
    EXPECT_FALSE(settings->setPointerSpeed(12));
    EXPECT_EQ(describeSupport(support),
              "Wayland: pointer speed cannot be set: this Wayland compositor has no interface "
              "through which a program can set the pointer speed; wheel lines cannot be set: "
              "this Wayland compositor has no interface through which a program can set the "
              "wheel lines");
    // An empty problem text means the setting can be set. Here only the wheel lines have one, so
    // the sentence leaves the pointer speed out; with both empty, as below, it turns positive.
    EXPECT_EQ(describeSupport({"X11", "", "no such setting"}),
              "X11: wheel lines cannot be set: no such setting");
    EXPECT_EQ(describeSupport({"GNOME", "", ""}),
              "GNOME: pointer speed and wheel lines can be set");
}

}  // namespace
}  // namespace mdx

namespace mdx {
namespace {

// Root in a user's session would write the user's files as root and follow the user's links;
// it leaves the desktop alone and says so. In root's own session it is any other user.
TEST(DesktopSession, RootLeavesAUsersDesktopAlone) {
    const test::TempDir home;
    if (::geteuid() == 0) {
        EXPECT_FALSE(isRootForUser(home.path()));
        EXPECT_TRUE(isRootForUser(home / "missing"));
        // Only root may give a folder away, so this step exists in this branch alone. The same
        // folder now belongs to another user, and the owner by itself turns the answer from false
        // to true.
        ASSERT_EQ(::chown(home.path().c_str(), 65534, 65534), 0);
        EXPECT_TRUE(isRootForUser(home.path()));
    } else {
        EXPECT_FALSE(isRootForUser(home.path()));
        // For any other user even a folder that cannot be looked up gives false, while root above
        // gets true for it.
        EXPECT_FALSE(isRootForUser(home / "missing"));
    }

    DesktopSession session;
    session.sessionType = "x11";
    session.currentDesktop = "KDE";
    session.x11Display = true;
    session.configDir = home.path();
    // Set by hand, so the refusal is tested whoever runs the test.
    session.rootForUser = true;
    auto settings = desktopSettingsForSession(session);
    const DesktopOutcome outcome = setDesktopSettings(*settings, 14, 3);
    EXPECT_EQ(outcome.summary(),
              "not set on the desktop: pointer speed (14): left alone when running as root for a "
              "user's session (run mdx-gmouse as that user); wheel lines (3): left alone when "
              "running as root for a user's session (run mdx-gmouse as that user)");
    // configDir is this folder, so a configuration file written there in spite of the refusal
    // would show.
    EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

}  // namespace
}  // namespace mdx
