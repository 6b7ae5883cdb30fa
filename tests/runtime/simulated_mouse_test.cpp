// The runtime end to end with the simulated mouse: presses on the mouse, the reports the
// program sends back, what the computer receives, and config.ini.

#include <gtest/gtest.h>

#include "ini/ini.h"
#include "support/simulated_mouse_rig.h"

namespace mdx {
namespace {

constexpr int kMacroButton = 1;     // user macro 0
constexpr int kConsumerButton = 2;  // AC Home
constexpr int kPollingButton = 4;
constexpr int kDpiButton = 5;
using test::kKeyA;
using test::twoStepMacro;

// The reports of one pass of twoStepMacro and their times.
std::vector<std::string> twoStepPassLines(long long start) {
    return {std::to_string(start) + " 0715040000000000",        // A held
            std::to_string(start + 15) + " 0715000000000000",   // nothing held
            std::to_string(start + 125) + " 071600ff00000000",  // buttons 0-2 released
            std::to_string(start + 135) + " 0715000000000000"};
}
std::vector<std::string> passes(int count) {
    std::vector<std::string> all;
    for (int pass = 0; pass < count; ++pass) {
        const auto one = twoStepPassLines(135LL * pass);
        all.insert(all.end(), one.begin(), one.end());
    }
    return all;
}

class RuntimeWithSimulatedMouse : public test::SimulatedMouseRig {
  protected:
    void startWith(int macroMode, MacroSlot macro) {
        macros_.userMacros[0] = macro;
        macros_.userMacroCount = 1;
        MouseProfile profile;
        profile.buttonFunction = {1, 41, 21, 3, 14, 6, 2, 4};
        profile.dpiSet = {0, 2, 4, 6};
        profile.dpiEnabled = {1, 1, 1, 1};
        profile.macroMode = macroMode;
        start(profile);
    }
    std::string configValue(const char* key) {
        return ini::readString(configPath(), "Config1", key, 16);
    }
    std::vector<HostEvent> keyEvents() {
        std::vector<HostEvent> events = transport_->mouse().hostEvents();
        std::erase_if(events,
                      [](const HostEvent& e) { return e.kind == HostEvent::Kind::Consumer; });
        return events;
    }
};

TEST_F(RuntimeWithSimulatedMouse, TwoStepMacroSendsExactlyItsReportsAndGaps) {
    startWith(0, twoStepMacro(0, 1));
    press(kMacroButton);
    release(kMacroButton);
    runToIdle();
    EXPECT_EQ(transport_->takeSent(), passes(1));
    // The computer saw A typed once.
    EXPECT_EQ(keyEvents(), (std::vector<HostEvent>{{HostEvent::Kind::KeyDown, kKeyA},
                                                   {HostEvent::Kind::KeyUp, kKeyA}}));
}

TEST_F(RuntimeWithSimulatedMouse, MacroModeZeroPlaysTheRepeatCountWhateverTheRelease) {
    startWith(0, twoStepMacro(1, 3));
    press(kMacroButton);
    runUntil(20);
    release(kMacroButton);  // changes nothing in this mode
    runToIdle();
    EXPECT_EQ(transport_->takeSent(), passes(3));
}

TEST_F(RuntimeWithSimulatedMouse, MacroModeOneRepeatsWhileHeldAndFinishesThePass) {
    startWith(1, twoStepMacro(0, 1));
    press(kMacroButton);
    runUntil(270);  // two passes done, the third one has begun
    release(kMacroButton);
    runToIdle();
    EXPECT_EQ(transport_->takeSent(), passes(3));
    EXPECT_EQ(transport_->mouse().state().keysHeld, (std::array<std::uint8_t, 6>{}));
}

TEST_F(RuntimeWithSimulatedMouse, MacroModeOneIgnoresFurtherPresses) {
    startWith(1, twoStepMacro(0, 1));
    press(kMacroButton);
    runUntil(140);
    press(kConsumerButton);  // another software button: ignored while the macro runs
    runUntil(270);
    release(kConsumerButton);  // any release stops it
    runToIdle();
    EXPECT_EQ(transport_->takeSent(), passes(3));
}

TEST_F(RuntimeWithSimulatedMouse, SecondPressStopsARepeatingMacroAfterItsPass) {
    startWith(0, twoStepMacro(1, 100));
    press(kMacroButton);
    release(kMacroButton);
    runUntil(150);  // into the second pass
    press(kMacroButton);
    release(kMacroButton);
    runToIdle();
    EXPECT_EQ(transport_->takeSent(), passes(2));
    // The stopping press started nothing.
    EXPECT_EQ(state_.executorBusy, 0);
    EXPECT_TRUE(transport_->takeSent().empty());
}

TEST_F(RuntimeWithSimulatedMouse, DpiPressFollowsTheMouseIntoProfileAndFile) {
    startWith(0, twoStepMacro(0, 1));
    for (int i = 0; i < 2; ++i) {
        press(kDpiButton);
        release(kDpiButton);
        runToIdle();
    }
    EXPECT_EQ(transport_->mouse().state().dpiStage, 2);
    EXPECT_EQ(profile_.get().dpiLevel, 2);
    EXPECT_EQ(configValue("DPI_LEVEL"), "2");
    EXPECT_EQ(notifier_.repaints, 2);
    EXPECT_TRUE(transport_->takeSent().empty());  // the mouse switched by itself
}

TEST_F(RuntimeWithSimulatedMouse, ReportRatePressesCyclePollingRate) {
    startWith(0, twoStepMacro(0, 1));
    profile_.update([](MouseProfile& p) { p.pollingRate = 0; });
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        press(kPollingButton);
        release(kPollingButton);
        runToIdle();
        seen.push_back(std::to_string(profile_.get().pollingRate) + "/" + configValue("USB_SPEED"));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1/1", "2/2", "3/3", "0/0"}));
}

TEST_F(RuntimeWithSimulatedMouse, ConsumerKeySendsOneReport) {
    startWith(0, twoStepMacro(0, 1));
    press(kConsumerButton);
    release(kConsumerButton);
    runToIdle();
    const auto sent = transport_->takeSent();
    ASSERT_EQ(sent.size(), 1u);
    // Bytes 0 and 4-7 are whatever the previous report (the last one of the apply) left.
    EXPECT_EQ(sent[0].substr(0, 10), "0 07170223");
    EXPECT_EQ(transport_->mouse().hostEvents(),
              (std::vector<HostEvent>{{HostEvent::Kind::Consumer, 0x223}}));
}

TEST_F(RuntimeWithSimulatedMouse, ReportsOfTheMouseItselfStartNothing) {
    startWith(0, twoStepMacro(0, 1));
    press(0);  // primary click: the mouse does not even report it
    release(0);
    press(3);
    release(3);
    EXPECT_EQ(state_.executorBusy, 0);
    EXPECT_TRUE(transport_->takeSent().empty());
}

}  // namespace
}  // namespace mdx
