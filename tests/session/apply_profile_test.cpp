/*
 * Runs applyProfile and exitDevice against a recording transport, fake desktop settings and a
 * config.ini in a temporary directory, then checks what reached each of them. A profile goes out
 * as fifteen reports; the pointer speed and wheel lines are set after the fourteenth, and the file
 * is written last. The DeviceLink builds its reports on one shared buffer, so bytes a command does
 * not write still hold what an earlier report left, and the expected bytes depend on what was sent
 * before. Tests that send something first call take() to drop those reports before the part they
 * check.
 */
#include "session/apply_profile.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "device/commands.h"
#include "device/device_link.h"
#include "ini/file_counters.h"
#include "ini/ini.h"
#include "profile/profile_io.h"
#include "support/fake_settings.h"
#include "support/recording_notifier.h"
#include "support/recording_transport.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

using test::Bytes;

// Buttons with a primary click, the report-rate switch, the three DPI switches, a user macro,
// a media key and a menu code the mouse gets as 0; stage 2 of {200, 1200, 2400, 4800} DPI.
MouseProfile sampleProfile() {
    MouseProfile p;
    // Entry order is report order, yet byte 2 of the eight 0x10 reports in kSampleReports runs 1,
    // 2, 3, 5, 4, 6, 8, 9. Moving an entry changes both those reports and the flag positions
    // expected further down.
    p.buttonFunction = {1, 14, 6, 41, 21, 16, 15, 10};
    p.dpiLevel = 2;
    p.wheelStatus = 1;
    p.macroMode = 1;
    p.dpiSet = {0, 5, 8, 11};
    p.dpiEnabled = {1, 1, 1, 1};
    p.ledStatus = 3;
    p.pointerSpeed = 9;
    p.wheelSpeed = 0;
    p.pollingRate = 2;
    p.fireTime = 300;
    return p;
}

// The fifteen reports of sampleProfile on a fresh report buffer.
const std::vector<Bytes> kSampleReports{
    {7, 0x10, 1, 1, 0, 0, 0, 0},          {7, 0x10, 2, 10, 0, 0, 0, 0},
    {7, 0x10, 3, 6, 0, 0, 0, 0},          {7, 0x10, 5, 0, 0, 0, 0, 0},
    {7, 0x10, 4, 0, 0, 0, 0, 0},          {7, 0x10, 6, 12, 0, 0, 0, 0},
    {7, 0x10, 8, 11, 0, 0, 0, 0},         {7, 0x10, 9, 0, 0, 0, 0, 0},
    {7, 0x11, 1, 0, 0, 0, 0, 0},          {7, 0x09, 0x42, 0x18, 0x0F, 0, 0, 0},
    {7, 0x09, 0x42, 0x69, 0x0F, 0, 0, 0}, {7, 0x09, 0x42, 0xBA, 0x0F, 0, 0, 0},
    {7, 0x09, 0x42, 0xFB, 0x0F, 0, 0, 0}, {7, 0x13, 0x7F, 0x17, 0x0F, 0, 0, 0},  // stale byte 4
    {7, 0x12, 0x00, 0x25, 0, 0, 0, 0},
};

// Copies atomics into plain ints, because a std::atomic can be neither copied nor compared as part
// of a container. Each value is loaded separately, so the result is no snapshot of the whole; call
// it once the apply has returned.
template <class Atomics>
std::vector<int> load(const Atomics& values) {
    std::vector<int> loaded;
    for (const auto& value : values) {
        loaded.push_back(value.load());
    }
    return loaded;
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty directory, an
// untouched report buffer and no flags carried over. Reports and settings calls pile up only
// within one test.
class ApplyProfileTest : public ::testing::Test {
  protected:
    ApplyProfileTest()
        : record_(std::make_shared<test::ReportRecord>()),
          device_(std::make_unique<test::RecordingTransport>(record_)) {}

    // Applies with all targets connected, including desktop_, which receives the outcome of the
    // two desktop settings. Tests that need another link, path or flag build their own
    // ApplyTargets.
    Status apply(const MouseProfile& profile, int currentConfig = 3) {
        ApplyTargets targets{device_, settings_, actionState_, applied_, &notifier_, &desktop_};
        return applyProfile(configPath(), currentConfig, profile, targets);
    }
    std::filesystem::path configPath() const { return dir_.path() / "config.ini"; }

    test::TempDir dir_;
    DesktopOutcome desktop_;
    // Has to stay declared above device_: members are initialised in declaration order, and the
    // transport handed to device_ is built from this pointer. The fixture keeps its own share so
    // that it can read the reports after the transport has moved into the link.
    std::shared_ptr<test::ReportRecord> record_;
    DeviceLink device_;
    test::FakeSettings settings_;
    ActionState actionState_;
    AppliedState applied_;
    test::RecordingNotifier notifier_;
};

TEST_F(ApplyProfileTest, SendsTheFifteenReportsInTheirOrder) {
    ASSERT_TRUE(apply(sampleProfile()));
    EXPECT_EQ(record_->take(), kSampleReports);
}

TEST_F(ApplyProfileTest, LeavesTheAppliedStateBehind) {
    ASSERT_TRUE(apply(sampleProfile()));
    // The flags follow the entries of buttonFunction: 6, 16 and 15 stand at positions 2, 5 and 6,
    // and 14 at position 1 sets the polling flag instead.
    EXPECT_EQ(load(actionState_.dpiButton), (std::vector<int>{0, 0, 1, 0, 0, 1, 1, 0}));
    EXPECT_EQ(load(actionState_.pollingButton), (std::vector<int>{0, 1, 0, 0, 0, 0, 0, 0}));
    // The codes are looked up, not counted: dpiSet {0, 5, 8, 11} becomes 1, 6, 11 and 15.
    EXPECT_EQ(load(applied_.stageDpiCode), (std::vector<int>{1, 6, 11, 15}));
    EXPECT_EQ(applied_.appliedLedStatus.load(), 3);
    EXPECT_EQ(notifier_.repaints, 1);
}

TEST_F(ApplyProfileTest, StoresCurConfigAndTheProfileTwice) {
    const MouseProfile profile = sampleProfile();
    ASSERT_TRUE(apply(profile, 3));
    EXPECT_EQ(ini::readString(configPath(), "Init", "CurConfig", 5), "3");
    EXPECT_EQ(loadProfile(configPath(), 6, false, UiLanguage::english()), profile);
    EXPECT_EQ(loadProfile(configPath(), 3, false, UiLanguage::english()), profile);
    // A section that is neither the current one nor Config6 must not gain any keys.
    EXPECT_FALSE(hasProfileKeys(configPath(), 1));
}

// The apply stores everything in one replacement of config.ini (each costs the disk a flush).
// On files laid out by hand (sections missing or in another order, keys missing, a comment) its
// bytes are those the separate writes it stands for leave, in their order: the caller's DPI
// stage, "CurConfig", "Config6", then the current profile.
TEST_F(ApplyProfileTest, TheOneWriteLeavesTheBytesOfTheSeparateWritesInOrder) {
    const struct {
        const char* handMade;
        bool withStage;
    } cases[] = {
        {"; kept\r\n", false},
        {"; kept\r\n[Config3]\r\nK1=14\r\nDPI_EN0=1\r\n[Config6]\r\nK0=1\r\n", true},
    };
    const MouseProfile profile = sampleProfile();
    const std::filesystem::path separate = dir_.path() / "separate.ini";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handMade);
        // Both files start from the same bytes, so a difference at the end can only come from how
        // they were written.
        test::writeFile(configPath(), c.handMade);
        test::writeFile(separate, c.handMade);
        if (c.withStage) {
            ASSERT_TRUE(saveDpiLevel(separate, 3, profile.dpiLevel));
        }
        ASSERT_TRUE(ini::writeString(separate, "Init", "CurConfig", "3"));
        ASSERT_TRUE(saveProfile(separate, 6, profile));
        ASSERT_TRUE(saveProfile(separate, 3, profile));

        // Kept in a named variable because the span passed below only points at it; it has to
        // outlive the call.
        const ini::Write stage = dpiLevelWrite(3, profile.dpiLevel);
        ApplyTargets targets{device_, settings_, actionState_, applied_, &notifier_};
        // Taken as a difference, since the counter does not start from zero here: the second case
        // follows the apply of the first.
        const std::uint64_t replacements = fileCounters().replacements;
        ASSERT_TRUE(
            applyProfile(configPath(), 3, profile, targets,
                         c.withStage ? std::span(&stage, 1) : std::span<const ini::Write>()));
        EXPECT_EQ(fileCounters().replacements - replacements, 1u);
        EXPECT_EQ(test::readFile(configPath()), test::readFile(separate));
    }
}

// The mouse and the desktop do not wait for the disk: config.ini is written after them.
TEST_F(ApplyProfileTest, StoresOnlyOnceTheReportsAreOut) {
    std::vector<bool> storedAtEachSet;
    // The directory starts empty, so the file exists only once the apply has written it. The hook
    // runs at both sets, for the speed and for the wheel, and has to find nothing each time.
    settings_.onSet = [&] { storedAtEachSet.push_back(std::filesystem::exists(configPath())); };
    ASSERT_TRUE(apply(sampleProfile()));
    EXPECT_EQ(storedAtEachSet, (std::vector<bool>{false, false}));
    EXPECT_EQ(ini::readString(configPath(), "Init", "CurConfig", 5), "3");
}

TEST_F(ApplyProfileTest, SetsTheDesktopBetweenTheLedAndTheFireTimeReports) {
    std::vector<std::size_t> reportsSentAtEachSet;
    settings_.onSet = [&] {
        // Reads the list under its lock and in place. Calling take() here would remove the reports
        // instead of counting them.
        std::lock_guard guard(record_->lock);
        reportsSentAtEachSet.push_back(record_->featureReports.size());
    };
    ASSERT_TRUE(apply(sampleProfile()));
    EXPECT_EQ(settings_.calls,
              (std::vector<std::string>{"get speed", "set speed 18", "get wheel", "set wheel 1"}));
    // Fourteen is eight button reports, the wheel, four DPI stages and the LED; the fire time is
    // still to come.
    EXPECT_EQ(reportsSentAtEachSet, (std::vector<std::size_t>{14, 14}));
}

TEST_F(ApplyProfileTest, PointerSpeedStepsAndWheelLines) {
    struct Case {
        std::uint8_t pointerSpeed;
        std::uint8_t wheelSpeed;
        std::string speedSet;
        std::string wheelSet;
    };
    // The speed is twice the profile's value, except that 0 gives 1 and anything above 9 counts as
    // 9, so 10 and 255 both give 18. The wheel is the value plus one with no upper limit: 255
    // gives 256, so the sum must not be held in eight bits.
    const Case cases[] = {
        {0, 0, "set speed 1", "set wheel 1"},     {1, 1, "set speed 2", "set wheel 2"},
        {4, 2, "set speed 8", "set wheel 3"},     {5, 9, "set speed 10", "set wheel 10"},
        {8, 4, "set speed 16", "set wheel 5"},    {9, 9, "set speed 18", "set wheel 10"},
        {10, 20, "set speed 18", "set wheel 21"}, {255, 255, "set speed 18", "set wheel 256"},
    };
    for (const Case& c : cases) {
        MouseProfile profile = sampleProfile();
        profile.pointerSpeed = c.pointerSpeed;
        profile.wheelSpeed = c.wheelSpeed;
        settings_.calls.clear();
        // No case leads to 7 for either setting. A start value equal to the target would leave out
        // the set call, as the next test shows.
        settings_.speed = 7;
        settings_.wheelLines = 7;
        ASSERT_TRUE(apply(profile));
        EXPECT_EQ(settings_.calls,
                  (std::vector<std::string>{"get speed", c.speedSet, "get wheel", c.wheelSet}))
            << "pointerSpeed " << int(c.pointerSpeed) << " wheelSpeed " << int(c.wheelSpeed);
    }
}

TEST_F(ApplyProfileTest, ASettingThatAlreadyHasItsValueIsLeftAlone) {
    // These are the values sampleProfile leads to: pointerSpeed 9 gives 18 and wheelSpeed 0 gives
    // 1. Both are read, found equal and not written again.
    settings_.speed = 18;
    settings_.wheelLines = 1;
    ASSERT_TRUE(apply(sampleProfile()));
    EXPECT_EQ(settings_.calls, (std::vector<std::string>{"get speed", "get wheel"}));
}

TEST_F(ApplyProfileTest, ASettingThatCannotBeReadIsNotSet) {
    settings_.wheelReadable = false;
    ASSERT_TRUE(apply(sampleProfile()));
    EXPECT_EQ(settings_.calls,
              (std::vector<std::string>{"get speed", "set speed 18", "get wheel"}));
    // The caller is handed the one line to show.
    EXPECT_EQ(desktop_.summary(), "not set on the desktop: wheel lines (" +
                                      std::to_string(sampleProfile().wheelSpeed + 1) +
                                      "): the desktop's current value cannot be read");
    settings_.calls.clear();
    settings_.speedReadable = false;
    // The first apply left 18 here. Going back to 7 makes sure the set is missing because the read
    // failed, not because the value already matched. The wheel is still unreadable from above.
    settings_.speed = 7;
    ASSERT_TRUE(apply(sampleProfile()));
    EXPECT_EQ(settings_.calls, (std::vector<std::string>{"get speed", "get wheel"}));
    // Two applies of fifteen reports: an unreadable setting holds back none of them, nor does it
    // fail the apply.
    EXPECT_EQ(record_->take().size(), 30u);
}

TEST_F(ApplyProfileTest, SoftwareFunctionsSendZeroAndClearEveryFlag) {
    // The first apply raises DPI and polling flags, so that the second has something to clear. Its
    // reports are dropped before the second one starts.
    ASSERT_TRUE(apply(sampleProfile()));
    MouseProfile software = sampleProfile();
    software.buttonFunction = {21, 30, 31, 38, 39, 40, 41, 52};
    record_->take();
    ASSERT_TRUE(apply(software));
    const std::vector<Bytes> reports = record_->take();
    ASSERT_EQ(reports.size(), 15u);
    // The first eight reports are the buttons in entry order, so the index serves for both. Byte 3
    // carries the function, and each of these codes has to arrive as 0.
    for (int button = 0; button < kButtonCount; ++button) {
        EXPECT_EQ(reports[button][1], 0x10);
        EXPECT_EQ(reports[button][3], 0) << "button " << button;
    }
    EXPECT_EQ(load(actionState_.dpiButton), std::vector<int>(8, 0));
    EXPECT_EQ(load(actionState_.pollingButton), std::vector<int>(8, 0));
}

TEST_F(ApplyProfileTest, StaleBytesOfAKeyReportShowInTheReportsAfterIt) {
    // Six held keys fill bytes 2 to 7 with 4 to 9, leaving no zero behind the command byte for the
    // profile's reports to start from.
    for (std::uint8_t key : {4, 5, 6, 7, 8, 9}) {
        device_.sendKeyEvent(key, 1);
    }
    record_->take();
    ASSERT_TRUE(apply(sampleProfile()));
    const std::vector<Bytes> reports = record_->take();
    ASSERT_EQ(reports.size(), 15u);
    // A button report writes bytes 2 and 3 only, so keys 6 to 9 remain behind it. The DPI reports
    // also write byte 4, which leaves 7, 8 and 9.
    EXPECT_EQ(reports[0], (Bytes{7, 0x10, 1, 1, 6, 7, 8, 9}));
    EXPECT_EQ(reports[8], (Bytes{7, 0x11, 1, 0, 6, 7, 8, 9}));
    EXPECT_EQ(reports[9], (Bytes{7, 0x09, 0x42, 0x18, 0x0F, 7, 8, 9}));
    EXPECT_EQ(reports[13], (Bytes{7, 0x13, 0x7F, 0x17, 0x0F, 7, 8, 9}));
    // The fire time report overwrites the last leftovers, so from here the buffer is the same as
    // without the keys.
    EXPECT_EQ(reports[14], kSampleReports[14]);
}

TEST_F(ApplyProfileTest, WithoutAMouseEverythingElseIsStillDone) {
    // A link without a transport is a valid target: the reports go nowhere and the apply still
    // succeeds.
    DeviceLink unplugged(nullptr);
    ApplyTargets targets{unplugged, settings_, actionState_, applied_, &notifier_};
    ASSERT_TRUE(applyProfile(configPath(), 2, sampleProfile(), targets));
    EXPECT_EQ(loadProfile(configPath(), 6, false, UiLanguage::english()), sampleProfile());
    EXPECT_EQ(loadProfile(configPath(), 2, false, UiLanguage::english()), sampleProfile());
    EXPECT_EQ(ini::readString(configPath(), "Init", "CurConfig", 5), "2");
    EXPECT_EQ(settings_.speed, 18);
    EXPECT_EQ(settings_.wheelLines, 1);
    EXPECT_EQ(load(actionState_.dpiButton), (std::vector<int>{0, 0, 1, 0, 0, 1, 1, 0}));
    EXPECT_EQ(applied_.appliedLedStatus.load(), 3);
}

TEST_F(ApplyProfileTest, AnUnwritableConfigIsReportedAfterTheMouseGotTheProfile) {
    ApplyTargets targets{device_, settings_, actionState_, applied_, &notifier_};
    const Status status =
        applyProfile(dir_.path() / "missing" / "config.ini", 1, sampleProfile(), targets);
    EXPECT_FALSE(status);
    EXPECT_EQ(record_->take(), kSampleReports);
    EXPECT_EQ(settings_.speed, 18);
}

TEST_F(ApplyProfileTest, ARefusedReportFailsTheApplyByNameAndTheRestIsStillDone) {
    const struct {
        // Counts from 0 while the message counts from 1: index 10 is report 11, which comes after
        // eight buttons, the wheel and the first DPI stage.
        std::size_t refused;
        std::string message;
    } cases[] = {
        {0, "the mouse refused report 1 of 15 (the function of button 1)"},
        {7, "the mouse refused report 8 of 15 (the function of button 8)"},
        {8, "the mouse refused report 9 of 15 (the wheel)"},
        {10, "the mouse refused report 11 of 15 (DPI stage 2)"},
        {13, "the mouse refused report 14 of 15 (the LED)"},
        {14, "the mouse refused report 15 of 15 (the fire time)"},
    };
    for (const auto& c : cases) {
        // The refusal is found by counting the reports given, so the count has to restart with
        // each apply or later cases would refuse nothing.
        record_->featureReportsGiven = 0;
        record_->refuseReportAt = c.refused;
        settings_.calls.clear();
        settings_.speed = 7;
        settings_.wheelLines = 7;
        const Status status = apply(sampleProfile(), 4);
        EXPECT_FALSE(status) << c.message;
        EXPECT_EQ(status.message(), c.message);
        // Only the refused report is missing; those after it keep their bytes. The same list fits
        // every round because the fire time report of the round before left bytes 4 to 7 at zero.
        std::vector<Bytes> expected = kSampleReports;
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(c.refused));
        EXPECT_EQ(record_->take(), expected) << c.message;
        // A refused report counts as given but is not recorded, which shows that sending went on
        // to the end.
        EXPECT_EQ(record_->featureReportsGiven, 15u);
        EXPECT_EQ(loadProfile(configPath(), 4, false, UiLanguage::english()), sampleProfile());
        EXPECT_EQ(settings_.speed, 18) << c.message;
        EXPECT_EQ(settings_.wheelLines, 1) << c.message;
    }
}

TEST_F(ApplyProfileTest, OnlyTheFirstRefusalIsNamedAndAFailedWriteIsAddedToIt) {
    record_->refuseFeatureReports = true;
    ApplyTargets targets{device_, settings_, actionState_, applied_, &notifier_};
    const Status status =
        applyProfile(dir_.path() / "missing" / "config.ini", 1, sampleProfile(), targets);
    ASSERT_FALSE(status);
    // Only the start is compared, because the rest is the reason given for the failed write.
    EXPECT_TRUE(status.message().starts_with(
        "the mouse refused report 1 of 15 (the function of button 1), and the profile was not "
        "stored: "))
        << status.message();
}

TEST_F(ApplyProfileTest, AnUnwritableConfigAloneSaysTheProfileWasSent) {
    ApplyTargets targets{device_, settings_, actionState_, applied_, &notifier_};
    const Status status =
        applyProfile(dir_.path() / "missing" / "config.ini", 1, sampleProfile(), targets);
    ASSERT_FALSE(status);
    EXPECT_TRUE(status.message().starts_with("the profile was sent but not stored: "))
        << status.message();
}

TEST_F(ApplyProfileTest, AnUnpluggedMouseThatIsStillLinkedFailsNothing) {
    record_->refuseFeatureReports = true;
    ApplyTargets targets{device_, settings_, actionState_, applied_, &notifier_};
    // With this flag off a refusal is no longer an error, but all fifteen reports are still
    // offered to the link.
    targets.mousePlugged = false;
    ASSERT_TRUE(applyProfile(configPath(), 2, sampleProfile(), targets));
    EXPECT_EQ(record_->featureReportsGiven, 15u);
    EXPECT_EQ(loadProfile(configPath(), 2, false, UiLanguage::english()), sampleProfile());
}

TEST(exitDevice, SendsTheExitReportAndRestoresTheSpeedWhenItCanBeRead) {
    auto record = std::make_shared<test::ReportRecord>();
    DeviceLink device(std::make_unique<test::RecordingTransport>(record));
    // Puts non-zero bytes into the buffer first, so the zeros expected in the exit report prove
    // that it clears them.
    ASSERT_TRUE(device.sendReport(encodeLed(3)));
    record->take();
    test::FakeSettings settings;
    settings.speed = 18;
    settings.wheelLines = 7;
    exitDevice(device, settings);
    EXPECT_EQ(record->take(), (std::vector<Bytes>{{7, 0x20, 0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(settings.calls, (std::vector<std::string>{"get speed", "set speed 10"}));
    EXPECT_EQ(settings.wheelLines, 7);

    settings.calls.clear();
    // The speed goes to 10 from 3 just as from 18, so it is a fixed value and not one remembered
    // from before. A link without a mouse does not prevent it.
    settings.speed = 3;
    DeviceLink unplugged(nullptr);
    exitDevice(unplugged, settings);
    EXPECT_EQ(settings.calls, (std::vector<std::string>{"get speed", "set speed 10"}));

    settings.calls.clear();
    settings.speed = 3;
    settings.speedReadable = false;
    exitDevice(device, settings);
    EXPECT_EQ(settings.calls, (std::vector<std::string>{"get speed"}));
}

}  // namespace
}  // namespace mdx
