// The state a resident session shows (profile, DPI stage and its DPI, presence, language) and
// the changes its listeners hear, with their sources, from each way the state can change; and
// the service's calls on the session.

#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "device/sim_control.h"
#include "ini/ini.h"
#include "profile/init_settings.h"
#include "session/resident_calls.h"
#include "session/session.h"
#include "source_paths.h"
#include "support/patience.h"
#include "support/report_log.h"
#include "support/session_data.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;
using test::featureReports;

// The shipped profile 1: stages of 1000, 1600, 2400 and 4000 DPI, button 5 is DPI Up.
constexpr int kDpiUpButton = 5;

}  // namespace

// GoogleTest finds this by argument-dependent lookup in the namespace of ResidentState. That is
// why the unnamed namespace is closed before it and opened again after it.
void PrintTo(const ResidentState& state, std::ostream* out) {
    *out << "profile " << state.currentProfile << " stage " << state.dpiStage << " dpi "
         << state.dpi << (state.connected ? " connected" : " unplugged") << " language "
         << state.language.setting();
}

namespace {

// Leaves out the state before the change, as the listener has already compared it with the
// previous entry.
struct Heard {
    ResidentState after;
    ChangeSource source;
};

// Keeps the changes in the order heard and checks that they form an unbroken chain, so a change
// that was skipped or told twice fails in every test that uses it. The first change has no
// predecessor to compare with.
class RecordingListener final : public ResidentStateListener {
  public:
    void stateChanged(const ResidentState& before, const ResidentState& after,
                      ChangeSource source) override {
        std::lock_guard guard(lock_);
        if (!heard_.empty()) {
            // Each change starts where the one before ended.
            EXPECT_EQ(before, heard_.back().after);
        }
        heard_.push_back({after, source});
    }
    // Returns a copy, so a test can read it while another thread reports a further change.
    std::vector<Heard> heard() {
        std::lock_guard guard(lock_);
        return heard_;
    }
    // Polls through heard(), which frees the lock between looks so that stateChanged can get in.
    // It also ends when more than count have come, so tests that need an exact number check the
    // size themselves.
    bool waitForCount(std::size_t count) {
        return test::waitUntil([&] { return heard().size() >= count; });
    }

  private:
    std::mutex lock_;
    std::vector<Heard> heard_;
};

ResidentState stateOf(int profile, int stage, int dpi, bool connected = true) {
    ResidentState state;
    state.currentProfile = profile;
    state.dpiStage = stage;
    state.dpi = dpi;
    state.connected = connected;
    state.language = UiLanguage::english();
    return state;
}

class ResidentStateTest : public ::testing::Test {
  protected:
    // The paths below are built from dir, so it has to come first. The listener is declared after
    // the session and thus destroyed before it, which is why TearDown must detach it.
    test::TempDir dir;
    test::ScopedRuntimeDir runtime{dir.path() / "runtime"};
    fs::path data = dir.path() / "data";
    fs::path config = data / "config.ini";
    fs::path log = dir.path() / "reports.jsonl";
    std::unique_ptr<Session> session;
    RecordingListener listener;

    // The files must be in place before loadSettings reads them. The listener is added after the
    // first apply, so its list starts empty, but that apply's fifteen reports are in the log: a
    // count of 15 in a test means nothing more was sent, 30 means one further apply.
    void SetUp() override {
        test::copyShippedDataFiles(data);
        session = std::make_unique<Session>(MouseOptions{true, log},
                                            DataPaths(data, fs::path(MDX_SOURCE_DIR) / "res/skins"),
                                            test::noRealMouse);
        session->startWorkers();
        session->loadSettings();
        session->loadMacros();
        // No bus answers at this address, so the tests do not depend on one.
        session->setStayAlive(true, "unix:path=/nonexistent/bus");
        ASSERT_TRUE(session->openMouse());
        ASSERT_TRUE(session->applyStored(ChangeSource::Start));
        session->addStateListener(&listener);
    }
    // Removes the listener before the exit sequence, so nothing that happens there reaches it.
    void TearDown() override {
        session->removeStateListener(&listener);
        session->exitSequence();
    }

    // Returns void because ASSERT needs it. A failed ASSERT leaves only this helper, and the
    // calling test goes on.
    static void sim(const std::string& line) {
        const Result<fs::path> socket = simSocketPath();
        ASSERT_TRUE(socket);
        ASSERT_EQ(sendSimCommand(*socket, line).outcome, SimReply::Outcome::Ok) << line;
    }
    // Reads the file itself, not the session's memory, so it shows what was really written.
    std::string stored(const std::string& section, const std::string& key) {
        return ini::readString(config, section, key, 16);
    }
};

TEST_F(ResidentStateTest, StartsWithTheStoredProfileAndThePresentMouse) {
    EXPECT_EQ(session->residentState(), stateOf(1, 1, 1000));
    EXPECT_TRUE(listener.heard().empty());
}

// Selecting profile 3 tells the listener nothing by itself; the apply does. The two applies use
// different routes, one sending the profile in memory and one a stored profile by number.
TEST_F(ResidentStateTest, EachApplyTellsItsSource) {
    session->profiles().selectProfile(3);
    ASSERT_TRUE(session->apply(ChangeSource::Tray));
    ASSERT_TRUE(session->applyStoredProfile(1, ChangeSource::Service));
    ASSERT_EQ(listener.heard().size(), 2u);
    EXPECT_EQ(listener.heard()[0].after, stateOf(3, 2, 1200));
    EXPECT_EQ(listener.heard()[0].source, ChangeSource::Tray);
    EXPECT_EQ(listener.heard()[1].after, stateOf(1, 1, 1000));
    EXPECT_EQ(listener.heard()[1].source, ChangeSource::Service);
    // An apply of what is applied already changes nothing anybody sees.
    ASSERT_TRUE(session->apply(ChangeSource::Window));
    EXPECT_EQ(listener.heard().size(), 2u);
}

// Button 5 moves from stage 1 to stage 2, so 1000 DPI becomes 1600. The second command jumps
// straight to stage 4, passing over 2400.
TEST_F(ResidentStateTest, TheMousesOwnDpiSwitchIsTold) {
    sim("press " + std::to_string(kDpiUpButton));
    sim("release " + std::to_string(kDpiUpButton));
    ASSERT_TRUE(listener.waitForCount(1));
    EXPECT_EQ(listener.heard()[0].after, stateOf(1, 2, 1600));
    EXPECT_EQ(listener.heard()[0].source, ChangeSource::MouseButton);
    sim("dpi-stage 4");
    ASSERT_TRUE(listener.waitForCount(2));
    EXPECT_EQ(listener.heard()[1].after, stateOf(1, 4, 4000));
    EXPECT_EQ(session->residentState(), stateOf(1, 4, 4000));
}

TEST_F(ResidentStateTest, UnplugAndPlugAreTold) {
    sim("unplug");
    ASSERT_TRUE(listener.waitForCount(1));
    sim("plug");
    ASSERT_TRUE(listener.waitForCount(2));
    // Plugging in starts a re-apply. Waiting for it before counting shows that it adds no third
    // change.
    session->waitForApplies();
    ASSERT_EQ(listener.heard().size(), 2u);
    // While unplugged the state keeps its profile, stage and DPI; only the connected flag changes.
    EXPECT_EQ(listener.heard()[0].after, stateOf(1, 1, 1000, false));
    EXPECT_EQ(listener.heard()[1].after, stateOf(1, 1, 1000, true));
    for (const Heard& heard : listener.heard()) {
        EXPECT_EQ(heard.source, ChangeSource::Plug);
    }
}

TEST_F(ResidentStateTest, TheLanguageSwitchIsTold) {
    ASSERT_TRUE(session->switchLanguage(UiLanguage::chinese(), ChangeSource::Service));
    ASSERT_EQ(listener.heard().size(), 1u);
    EXPECT_TRUE(listener.heard()[0].after.language.isChinese());
    EXPECT_EQ(listener.heard()[0].source, ChangeSource::Service);
}

// The apply must still succeed without a listener. TearDown removes the same listener again, so a
// second removal has to be harmless.
TEST_F(ResidentStateTest, ARemovedListenerHearsNoMore) {
    session->removeStateListener(&listener);
    ASSERT_TRUE(session->applyStoredProfile(2, ChangeSource::Service));
    EXPECT_TRUE(listener.heard().empty());
}

TEST_F(ResidentStateTest, ApplyProfileCallAppliesTheStoredSection) {
    // Another program edited profile 3 since the session read it.
    ASSERT_TRUE(ini::writeStrings(config, std::vector<ini::Write>{{"Config3", "DPI_LEVEL", "0"}}));
    // DPI_LEVEL counts from 0, so the edit above means stage 1, at 800 DPI. The session had read
    // stage 2 at 1200, so the expected state proves that the file was read again.
    EXPECT_EQ(applyProfileCall(*session, 3, ChangeSource::Service), std::nullopt);
    EXPECT_EQ(featureReports(log).size(), 30u);
    EXPECT_EQ(stored("Init", "CurConfig"), "3");
    EXPECT_EQ(session->residentState(), stateOf(3, 1, 800));
    EXPECT_EQ(session->profiles().currentConfig(), 3);
}

// The refusal has to come before anything is touched: no report beyond the fifteen of SetUp, and
// CurConfig, the selected profile and the listener all as they were.
TEST_F(ResidentStateTest, ARefusedProfileChangesNothing) {
    // Profile 2 without a primary click may not be sent.
    ASSERT_TRUE(ini::writeStrings(config, std::vector<ini::Write>{{"Config2", "K0", "3"}}));
    const ServiceReply reply = applyProfileCall(*session, 2, ChangeSource::Service);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->name, mouse_bus::kErrorFailed);
    EXPECT_EQ(featureReports(log).size(), 15u);
    EXPECT_EQ(stored("Init", "CurConfig"), "1");
    EXPECT_EQ(session->profiles().currentConfig(), 1);
    EXPECT_TRUE(listener.heard().empty());
}

// Stage 3 is stored as 2, because the file counts stages from 0 and the call from 1.
TEST_F(ResidentStateTest, SetDpiStageCallStoresAndAppliesAStageThatIsOn) {
    EXPECT_EQ(setDpiStageCall(*session, 3, ChangeSource::Service), std::nullopt);
    EXPECT_EQ(stored("Config1", "DPI_LEVEL"), "2");
    EXPECT_EQ(featureReports(log).size(), 30u);
    ASSERT_EQ(listener.heard().size(), 1u);
    EXPECT_EQ(listener.heard()[0].after, stateOf(1, 3, 2400));
    EXPECT_EQ(listener.heard()[0].source, ChangeSource::Service);
}

// The key DPI_SET_EN3 belongs to stage 4, again counted from 0. It is switched off after the
// session loaded its settings, so the call must look at the file and not at memory to refuse.
TEST_F(ResidentStateTest, SetDpiStageCallRefusesAStageThatIsOff) {
    ASSERT_TRUE(
        ini::writeStrings(config, std::vector<ini::Write>{{"Config1", "DPI_SET_EN3", "0"}}));
    const ServiceReply reply = setDpiStageCall(*session, 4, ChangeSource::Service);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->name, mouse_bus::kErrorStageOff);
    EXPECT_EQ(reply->message, "DPI stage 4 is off in profile 1");
    EXPECT_EQ(stored("Config1", "DPI_LEVEL"), "0");
    EXPECT_EQ(featureReports(log).size(), 15u);
    EXPECT_TRUE(listener.heard().empty());
}

// VER_SEL 0 selects Chinese, which also moves the session to the Chinese macro file.
TEST_F(ResidentStateTest, ReloadFollowsAnotherProgramsEdits) {
    ASSERT_TRUE(ini::writeStrings(
        config, std::vector<ini::Write>{{"Init", "CurConfig", "3"}, {"Init", "VER_SEL", "0"}}));
    EXPECT_EQ(reloadCall(*session), std::nullopt);
    EXPECT_EQ(featureReports(log).size(), 30u);
    ResidentState expected = stateOf(3, 2, 1200);
    expected.language = UiLanguage::chinese();
    EXPECT_EQ(session->residentState(), expected);
    // Profile and language may be told as one change or as several, so only the source of each and
    // the final state are fixed.
    ASSERT_FALSE(listener.heard().empty());
    for (const Heard& heard : listener.heard()) {
        EXPECT_EQ(heard.source, ChangeSource::Files);
    }
    EXPECT_EQ(session->macros().macroFilePath, data / "Macro_CN.dat");
}

}  // namespace
}  // namespace mdx
