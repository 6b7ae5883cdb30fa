// The desktop notices of a resident instance, received by a fake notification server on a
// private bus: which changes give one, their words in both languages, the hints and the
// replacing of one bubble, and the switch in config.ini.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "device/simulated_mouse.h"
#include "session/resident_state.h"
#include "session/session.h"
#include "session/state_notices.h"
#include "source_paths.h"
#include "support/fake_notification_server.h"
#include "support/patience.h"
#include "support/private_bus.h"
#include "support/session_data.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;
using test::FakeNotificationServer;
using test::HintValue;
using test::ReceivedNotice;

// The mouse was last sent a profile with stages 1, 2 and 4 on: the button cycles three.
std::string configText(const std::string& options = "") {
    return "[Init]\nCurConfig=1\nVER_SEL=1\n" + options +
           "[Config6]\nDPI_SET_EN0=1\nDPI_SET_EN1=1\nDPI_SET_EN2=0\nDPI_SET_EN3=1\n";
}

ResidentState state(int profile, int stage, int dpi, UiLanguage language = UiLanguage::english()) {
    return ResidentState{profile, stage, dpi, true, language};
}

class StateNoticesTest : public testing::Test {
  protected:
    StateNoticesTest() { test::writeFile(config(), configText()); }

    fs::path config() const { return dir_ / "config.ini"; }

    // A DPI button press no other change is mistaken for: its DPI value is its mark.
    void press(StateNotices& notices, int mark) {
        notices.stateChanged(state(1, 1, 400), state(1, 2, mark), ChangeSource::MouseButton);
    }
    static std::string pressSummary(int mark) {
        return "DPI " + std::to_string(mark) + " — stage 2 of 3";
    }

    test::TempDir dir_;
    test::PrivateBus bus_;
};

TEST_F(StateNoticesTest, ADpiPressGivesOneNoticeWithTheStageAndTheHintsAndTheNextReplacesIt) {
    FakeNotificationServer server(bus_.address());
    ASSERT_TRUE(server.serving()) << server.error();
    StateNotices notices(config(), bus_.address());

    notices.stateChanged(state(1, 1, 800), state(1, 2, 1600), ChangeSource::MouseButton);
    const std::vector<ReceivedNotice> first = server.notices(1);
    ASSERT_EQ(first.size(), 1u);
    const ReceivedNotice& notice = first[0];
    EXPECT_EQ(notice.appName, "mdx-gmouse");
    EXPECT_EQ(notice.replacesId, 0u);
    EXPECT_EQ(notice.summary, "DPI 1600 — stage 2 of 3");
    EXPECT_EQ(notice.body, "Profile 1");
    EXPECT_TRUE(notice.actions.empty());
    EXPECT_EQ(notice.expireTimeout, 2000);
    const std::map<std::string, HintValue> hints = {
        {"desktop-entry", std::string("mdx-gmouse")},
        {"transient", true},
        {"value", std::int32_t{66}},
        {"x-canonical-private-synchronous", std::string("mdx-gmouse")},
        {"synchronous", std::string("mdx-gmouse")},
    };
    EXPECT_EQ(notice.hints, hints);

    // The desktop entry and the icon are the ones the package installs.
    const std::string entry =
        test::readFile(fs::path(MDX_SOURCE_DIR) / "res/desktop" /
                       (std::get<std::string>(notice.hints.at("desktop-entry")) + ".desktop"));
    EXPECT_NE(entry.find("\nIcon=" + notice.appIcon + "\n"), std::string::npos) << entry;

    // The last stage that is on: a full bar, and the first bubble replaced.
    notices.stateChanged(state(1, 2, 1600), state(1, 4, 3200), ChangeSource::MouseButton);
    const std::vector<ReceivedNotice> both = server.notices(2);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[1].summary, "DPI 3200 — stage 3 of 3");
    EXPECT_EQ(both[1].hints.at("value"), HintValue(std::int32_t{100}));
    EXPECT_EQ(both[1].replacesId, notice.id);
}

// Each change is followed by a DPI press marked with its row, so a notice that should not come
// would show up before the mark.
TEST_F(StateNoticesTest, OnlyButtonAndScriptStagesAndProfilesFromOutsideTheWindowGiveNotices) {
    const UiLanguage chinese = UiLanguage::chinese();
    struct Case {
        ResidentState before;
        ResidentState after;
        ChangeSource source;
        std::optional<std::string> summary;
        std::string body;
    };
    const std::vector<Case> cases = {
        {state(1, 1, 800), state(1, 2, 1600), ChangeSource::Service, "DPI 1600 — stage 2 of 3",
         "Profile 1"},
        {state(1, 1, 800), state(1, 2, 1600), ChangeSource::Window, std::nullopt, ""},
        {state(1, 1, 800), state(1, 2, 1600), ChangeSource::Tray, std::nullopt, ""},
        {state(1, 1, 800), state(1, 2, 1600), ChangeSource::Files, std::nullopt, ""},
        {state(1, 1, 800), state(1, 2, 1600), ChangeSource::Plug, std::nullopt, ""},
        {state(1, 1, 800), state(1, 2, 1600), ChangeSource::Start, std::nullopt, ""},
        {state(1, 1, 800), state(3, 4, 3200), ChangeSource::Tray, "Profile 3",
         "DPI 3200 — stage 3 of 3"},
        {state(1, 1, 800), state(3, 1, 800), ChangeSource::Service, "Profile 3",
         "DPI 800 — stage 1 of 3"},
        {state(1, 1, 800), state(3, 1, 800), ChangeSource::Files, "Profile 3",
         "DPI 800 — stage 1 of 3"},
        {state(1, 1, 800), state(3, 1, 800), ChangeSource::Window, std::nullopt, ""},
        {state(1, 1, 800), state(3, 1, 800), ChangeSource::Start, std::nullopt, ""},
        {state(1, 1, 800), state(3, 1, 800), ChangeSource::Plug, std::nullopt, ""},
        // A stage that is off where the mouse has it (a hand-edited file) counts among all four.
        {state(1, 1, 800), state(1, 3, 2400), ChangeSource::MouseButton, "DPI 2400 — stage 3 of 4",
         "Profile 1"},
        {state(1, 1, 800), state(1, 1, 800, chinese), ChangeSource::Service, std::nullopt, ""},
        {state(1, 1, 800, chinese), state(1, 2, 1600, chinese), ChangeSource::MouseButton,
         "DPI 1600 — 第 2 档，共 3 档", "配置 1"},
        {state(1, 1, 800, chinese), state(2, 1, 800, chinese), ChangeSource::Tray, "配置 2",
         "DPI 800 — 第 1 档，共 3 档"},
    };
    FakeNotificationServer server(bus_.address());
    ASSERT_TRUE(server.serving()) << server.error();
    StateNotices notices(config(), bus_.address());
    std::size_t expected = 0;
    for (std::size_t row = 0; row < cases.size(); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(row);
        const int mark = 10000 + static_cast<int>(row);
        notices.stateChanged(c.before, c.after, c.source);
        press(notices, mark);
        expected += c.summary ? 2 : 1;
        const std::vector<ReceivedNotice> received = server.notices(expected);
        ASSERT_EQ(received.size(), expected);
        EXPECT_EQ(received.back().summary, pressSummary(mark));
        if (c.summary) {
            const ReceivedNotice& notice = received[expected - 2];
            EXPECT_EQ(notice.summary, *c.summary);
            EXPECT_EQ(notice.body, c.body);
            // Only a DPI notice draws the stage as a bar.
            EXPECT_EQ(notice.hints.contains("value"),
                      c.after.currentProfile == c.before.currentProfile);
        }
    }
}

TEST_F(StateNoticesTest, NotificationsZeroInTheConfigTurnsThemOffAndAnEditTurnsThemOnAgain) {
    FakeNotificationServer server(bus_.address());
    ASSERT_TRUE(server.serving()) << server.error();
    StateNotices notices(config(), bus_.address());

    test::writeFile(config(), configText("[Options]\nNotifications=0\n"));
    press(notices, 1);
    notices.stateChanged(state(1, 1, 800), state(2, 1, 800), ChangeSource::Tray);

    test::writeFile(config(), configText("[Options]\nNotifications=1\n"));
    press(notices, 2);
    const std::vector<ReceivedNotice> received = server.notices(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].summary, pressSummary(2));
}

// The whole way: the simulated mouse's DPI Up press through the session to the server, and
// the session's applies from the window and from a script.
TEST(StateNoticesOfASession, TheDpiButtonAndAScriptsApplyGiveNoticesTheWindowsApplyNone) {
    constexpr int kDpiUpButton = 5;  // of the shipped profile 1, whose four stages are on
    test::TempDir dir;
    const test::ScopedRuntimeDir runtime(dir / "runtime");
    const fs::path data = dir / "data";
    test::copyShippedDataFiles(data);
    test::PrivateBus bus;
    FakeNotificationServer server(bus.address());
    ASSERT_TRUE(server.serving()) << server.error();
    Session session(MouseOptions{true, {}}, DataPaths(data, fs::path(MDX_SOURCE_DIR) / "res/skins"),
                    test::noRealMouse);
    session.startWorkers();
    session.loadSettings();
    session.loadMacros();
    ASSERT_TRUE(session.openMouse());
    ASSERT_TRUE(session.applyStored(ChangeSource::Start));
    StateNotices notices(data / "config.ini", bus.address());
    session.addStateListener(&notices);

    session.simulatedMouse()->press(kDpiUpButton);
    session.simulatedMouse()->release(kDpiUpButton);
    const std::vector<ReceivedNotice> pressed = server.notices(1);
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0].summary, "DPI 1600 — stage 2 of 4");
    EXPECT_EQ(pressed[0].body, "Profile 1");
    EXPECT_EQ(pressed[0].hints.at("value"), HintValue(std::int32_t{50}));

    session.profiles().selectProfile(3);
    ASSERT_TRUE(session.apply(ChangeSource::Window));
    ASSERT_TRUE(session.applyStoredProfile(1, ChangeSource::Service));
    const std::vector<ReceivedNotice> applied = server.notices(2);
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[1].summary, "Profile 1");
    EXPECT_EQ(applied[1].replacesId, pressed[0].id);

    session.removeStateListener(&notices);
    session.exitSequence();
}

}  // namespace
}  // namespace mdx
