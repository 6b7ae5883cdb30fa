/*
 * Pins down how SimulatedMouse behaves towards the program that drives it. Eight-byte feature
 * reports set button functions, DPI stages and other state or play macro output; presses and stage
 * switches then queue input reports, which readInputReport hands out one by one, blocking while
 * there are none. Tests therefore queue a report before reading it on their own thread. The last
 * tests cover the life cycle: unplug ends reads and refuses further use, wake interrupts a read,
 * and plug brings back a mouse in its factory state. Buttons and stages count from 0 here, while
 * error messages count stages from 1.
 */
#include "device/simulated_mouse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "device/report_descriptor.h"
#include "support/patience.h"

namespace mdx {
namespace {

using Report = std::array<std::uint8_t, 8>;

// The fixed array type guarantees eight bytes, so tests of wrong lengths call sendFeatureReport
// themselves.
bool send(SimulatedMouse& mouse, const Report& report) {
    return mouse.sendFeatureReport(report).ok();
}

// Takes the oldest report from the queue and blocks if there is none, so a caller must have queued
// one first.
std::vector<std::uint8_t> readOne(SimulatedMouse& mouse) {
    std::vector<std::uint8_t> report;
    EXPECT_EQ(mouse.readInputReport(report), ReadResult::Report);
    return report;
}

TEST(SimulatedMouse, DescribesTwoVendorCollectionsOfEightByteReports) {
    // The simulator's own descriptor goes through the parser used for descriptors in general, so
    // the lengths it announces and those its methods return cannot drift apart unnoticed.
    const auto descriptor = parseReportDescriptor(SimulatedMouse::reportDescriptor());
    ASSERT_TRUE(descriptor) << descriptor.message();
    const MouseCollections collections = findMouseCollections(*descriptor);
    SimulatedMouse mouse;
    EXPECT_EQ(collections.inputReportLength, mouse.inputReportLength());
    EXPECT_EQ(collections.featureReportLength, mouse.featureReportLength());
    EXPECT_EQ(mouse.featureReportLength(), 8u);
    ASSERT_EQ(descriptor->collections.size(), 2u);
    EXPECT_EQ(descriptor->collections[0].reports,
              (std::vector<ReportLengths>{{.reportId = 6, .input = 8}}));
    EXPECT_EQ(descriptor->collections[1].reports,
              (std::vector<ReportLengths>{{.reportId = 7, .feature = 8}}));
}

TEST(SimulatedMouse, RefusesReportsADeviceWouldStall) {
    SimulatedMouse mouse;
    const SimulatedMouseState before = mouse.state();
    // Vectors rather than Report, because the first three entries have the wrong length.
    const std::vector<std::vector<std::uint8_t>> refused{
        {7, 0x10, 1, 4, 0, 0, 0},              // seven bytes
        {7, 0x10, 1, 4, 0, 0, 0, 0, 0},        // nine bytes
        {},                                    // nothing
        {6, 0x10, 1, 4, 0, 0, 0, 0},           // input report ID
        {7, 0x10, 7, 4, 0, 0, 0, 0},           // no button has report index 7
        {7, 0x10, 0, 4, 0, 0, 0, 0},           // nor 0
        {7, 0x09, 0x44, 0x18, 0x0F, 0, 0, 0},  // stage level 4
        {7, 0x09, 0x40, 0x17, 0x0F, 0, 0, 0},  // stage number 7 - 8
        {7, 0x13, 0x7E, 0x17, 0, 0, 0, 0},     // LED without its 0x7F marker
        {7, 0x42, 0, 0, 0, 0, 0, 0},           // unknown command
    };
    for (const auto& report : refused) {
        EXPECT_FALSE(mouse.sendFeatureReport(report)) << "report of " << report.size() << " bytes";
    }
    // Compares the whole state, so a report that is refused halfway through must not have stored
    // its first part.
    EXPECT_EQ(mouse.state(), before);
    EXPECT_TRUE(mouse.hostEvents().empty());
}

TEST(SimulatedMouse, KeepsWhatEachCommandSets) {
    SimulatedMouse mouse;
    ASSERT_TRUE(send(mouse, {7, 0x10, 1, 0, 0, 0, 0, 0}));   // button 0 -> reported
    // Commands address a button by report index, the state by button number. The two differ for
    // buttons 3 and 4, so this 10 lands in element 3.
    ASSERT_TRUE(send(mouse, {7, 0x10, 5, 10, 0, 0, 0, 0}));  // report index 5 is button 3
    ASSERT_TRUE(send(mouse, {7, 0x10, 9, 13, 0, 0, 0, 0}));  // button 7
    ASSERT_TRUE(send(mouse, {7, 0x11, 1, 0, 0, 0, 0, 0}));   // wheel
    // Byte 2 selects stage 2 and byte 4 enables stages 0 and 2. Byte 3 packs a DPI code and a
    // stage number plus 8: 0x18 is code 1 for stage 0, and 0xFB in the next report is code 15 for
    // stage 3.
    ASSERT_TRUE(send(mouse, {7, 0x09, 0x42, 0x18, 0x05, 0, 0, 0}));
    ASSERT_TRUE(send(mouse, {7, 0x09, 0x42, 0xFB, 0x05, 0, 0, 0}));
    ASSERT_TRUE(send(mouse, {7, 0x13, 0x7F, 0x17, 0, 0, 0, 0}));
    ASSERT_TRUE(send(mouse, {7, 0x12, 0x00, 0x25, 0, 0, 0, 0}));
    ASSERT_TRUE(send(mouse, {7, 0x20, 0, 0, 0, 0, 0, 0}));

    const SimulatedMouseState state = mouse.state();
    // Elements 0, 3 and 7 come from the three reports above; the others still hold their factory
    // values.
    EXPECT_EQ(state.buttonFunctionByte, (std::array<std::uint8_t, 8>{0, 2, 3, 10, 4, 12, 11, 13}));
    EXPECT_EQ(state.wheel, 1);
    // The outer two were set above; 7 and 11 belong to stages no report touched.
    EXPECT_EQ(state.stageDpiCode, (std::array<std::uint8_t, 4>{1, 7, 11, 15}));
    EXPECT_EQ(state.stageEnableMask, 0x05);
    EXPECT_EQ(state.dpiStage, 2);
    EXPECT_EQ(state.ledParameter, 7);
    // 0x25 is 37 in decimal.
    EXPECT_EQ(state.fireTime, 37);
    EXPECT_EQ(state.exitReports, 1);
}

TEST(SimulatedMouse, ReportsOnlyButtonsWhoseFunctionItLeavesToTheComputer) {
    struct Case {
        std::uint8_t functionByte;
        int button;
        bool reported;
    };
    // Report indexes 1, 2, 3, 5, 4, 6, 8, 9 give the event codes 0xF1 ... 0xF9.
    const Case cases[] = {
        {0, 0, true},  {0, 3, true},  {0, 4, true},  {0, 7, true},  {10, 6, true},  {1, 0, false},
        {2, 1, false}, {5, 3, false}, {7, 2, false}, {9, 7, false}, {13, 5, false}, {200, 2, false},
    };
    // A code is 0xF0 plus the report index: button 3 has index 5 and so 0xF5. Index 7 is not used,
    // hence no 0xF7.
    constexpr std::array<std::uint8_t, 8> kEventCode{0xF1, 0xF2, 0xF3, 0xF5,
                                                     0xF4, 0xF6, 0xF8, 0xF9};
    constexpr std::array<std::uint8_t, 8> kReportIndex{1, 2, 3, 5, 4, 6, 8, 9};
    for (const Case& c : cases) {
        // A new mouse for each case, so no function or queued report carries over.
        SimulatedMouse mouse;
        ASSERT_TRUE(send(mouse, {7, 0x10, kReportIndex[c.button], c.functionByte, 0, 0, 0, 0}));
        ASSERT_TRUE(mouse.press(c.button));
        ASSERT_TRUE(mouse.release(c.button));
        // A press succeeds whether or not it is reported; the queue shows the difference. The
        // check is fatal because readOne would block if the reports were missing.
        ASSERT_EQ(mouse.pendingInputReports(), c.reported ? 2u : 0u)
            << "function byte " << int(c.functionByte) << " button " << c.button;
        if (c.reported) {
            const std::uint8_t code = kEventCode[c.button];
            EXPECT_EQ(readOne(mouse), (std::vector<std::uint8_t>{6, code, 0, 0, 0, 0, 0, 0}));
            EXPECT_EQ(readOne(mouse), (std::vector<std::uint8_t>{6, code, 0x80, 0, 0, 0, 0, 0}));
        }
    }
    SimulatedMouse mouse;
    // The first numbers outside 0 to 7 on either side.
    EXPECT_FALSE(mouse.press(8));
    EXPECT_FALSE(mouse.release(-1));
}

// Function bytes of the mouse's DPI buttons.
constexpr std::uint8_t kDpiCycle = 6;
constexpr std::uint8_t kDpiDown = 11;
constexpr std::uint8_t kDpiUp = 12;

// The stage and enable mask of an apply (command 0x09, byte 2 and byte 4).
Report dpiStageReport(std::uint8_t stage, std::uint8_t enableMask) {
    // The stage is added to 0x40, so stage 3 gives 0x43. The cast is needed because the sum is an
    // int, which braces refuse to narrow. 0x18 also sets the DPI code of stage 0, which these
    // tests do not look at.
    return {7, 0x09, static_cast<std::uint8_t>(0x40 + stage), 0x18, enableMask, 0, 0, 0};
}

TEST(SimulatedMouse, DpiButtonsStepThroughTheStagesThatAreOnAndWrapRound) {
    struct Case {
        const char* what;
        std::uint8_t functionByte;
        std::uint8_t enableMask;
        std::uint8_t stage;                  // the stage the apply left
        std::vector<std::uint8_t> reported;  // byte 2 of each press, in order
    };
    // Bit n of the mask enables stage n. With 0x09 stages 0 and 3 are on, so Up from 0 passes 1
    // and 2 and gives 3, then wraps to 0. The start may itself be off: with 0x06, Up from 3 passes
    // 0 and stops at 1, and Down from 0 passes 3 and stops at 2. With one stage on the search
    // comes back to where it began, and with none the stage stays; both still send a report.
    const Case cases[] = {
        {"cycle, all on", kDpiCycle, 0x0F, 0, {1, 2, 3, 0, 1}},
        {"up, all on", kDpiUp, 0x0F, 1, {2, 3, 0, 1}},
        {"down, all on", kDpiDown, 0x0F, 2, {1, 0, 3, 2}},
        {"cycle skips stages that are off", kDpiCycle, 0x05, 0, {2, 0, 2}},
        {"up skips stages that are off", kDpiUp, 0x09, 0, {3, 0, 3}},
        {"down skips stages that are off", kDpiDown, 0x0A, 3, {1, 3, 1}},
        {"up from a stage that is off", kDpiUp, 0x06, 3, {1, 2, 1}},
        {"down from a stage that is off", kDpiDown, 0x06, 0, {2, 1, 2}},
        {"one stage on", kDpiUp, 0x04, 2, {2, 2}},
        {"no stage on keeps the stage", kDpiDown, 0x00, 1, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedMouse mouse;
        // Report index 6 is button 5, the one pressed below.
        ASSERT_TRUE(send(mouse, {7, 0x10, 6, c.functionByte, 0, 0, 0, 0}));  // button 5
        ASSERT_TRUE(send(mouse, dpiStageReport(c.stage, c.enableMask)));
        std::vector<std::uint8_t> reported;
        for (std::size_t i = 0; i < c.reported.size(); ++i) {
            ASSERT_TRUE(mouse.press(5));
            const std::vector<std::uint8_t> press = readOne(mouse);
            // The expected value borrows byte 2 from the report itself, so this line checks the
            // other seven bytes. The stages are compared as one sequence after the loop.
            EXPECT_EQ(press, (std::vector<std::uint8_t>{6, 0xF6, press[2], 0, 0, 0, 0, 0}));
            reported.push_back(press[2]);
            EXPECT_EQ(mouse.state().dpiStage, press[2]);
            ASSERT_TRUE(mouse.release(5));
            // Also takes the release report off the queue; left there, the next round would read
            // it as its press.
            EXPECT_EQ(readOne(mouse)[2], 0x80);
        }
        EXPECT_EQ(reported, c.reported);
    }
}

// The factory functions of buttons 5 and 6 are DPI Up and DPI Down; a new apply sets the stage
// the presses start from.
TEST(SimulatedMouse, DpiButtonsStartFromTheStageOfTheLastApply) {
    SimulatedMouse mouse;
    // Presses and releases before reading, so both reports are waiting. The first one carries the
    // stage; the second is the release and is thrown away.
    const auto pressReports = [&](int button) {
        EXPECT_TRUE(mouse.press(button));
        EXPECT_TRUE(mouse.release(button));
        const std::uint8_t stage = readOne(mouse)[2];
        readOne(mouse);
        return stage;
    };
    EXPECT_EQ(pressReports(5), 1);
    EXPECT_EQ(pressReports(5), 2);
    EXPECT_EQ(pressReports(6), 1);
    // Mask 0x0B is 1011 in binary, so stage 2 is off. From stage 3, Down skips it and lands on 1,
    // and Up from there skips it again and returns to 3.
    ASSERT_TRUE(send(mouse, dpiStageReport(3, 0x0B)));
    EXPECT_EQ(pressReports(6), 1);
    EXPECT_EQ(pressReports(5), 3);
}

TEST(SimulatedMouse, SwitchingToAStageReportsItThroughTheFirstDpiButton) {
    SimulatedMouse mouse;
    ASSERT_TRUE(send(mouse, {7, 0x10, 1, 0, 0, 0, 0, 0}));         // button 0: reported
    // Buttons 5 and 6 have DPI functions from the factory, and now button 4 comes before them.
    // Button 0 is reported as well but does not switch stages, so it must be passed over.
    ASSERT_TRUE(send(mouse, {7, 0x10, 4, kDpiDown, 0, 0, 0, 0}));  // button 4
    ASSERT_TRUE(send(mouse, dpiStageReport(0, 0x0D)));
    ASSERT_TRUE(mouse.switchToStage(3));
    // The report names stage 3 as asked, although one press of a Down button from stage 0 would
    // not be described that way in general: the function byte just picks the button, not the
    // direction.
    EXPECT_EQ(readOne(mouse), (std::vector<std::uint8_t>{6, 0xF4, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(readOne(mouse), (std::vector<std::uint8_t>{6, 0xF4, 0x80, 0, 0, 0, 0, 0}));
    EXPECT_EQ(mouse.state().dpiStage, 3);
    ASSERT_TRUE(mouse.press(5));  // the factory DPI Up of button 5 goes on from there
    // Stage 3 is the last one, so Up wraps to stage 0, which the mask 0x0D leaves on.
    EXPECT_EQ(readOne(mouse)[2], 0);

    const SimulatedMouseState before = mouse.state();
    const Status off = mouse.switchToStage(1);
    // Index 1 is off in 0x0D; the message calls it stage 2 because it counts from 1.
    EXPECT_EQ(off.message(), "DPI stage 2 is off in the profile the mouse holds");
    EXPECT_FALSE(mouse.switchToStage(4));
    EXPECT_FALSE(mouse.switchToStage(-1));
    // Neither the switched-off stage nor the two out of range may change the state or, as the next
    // line checks, queue a report.
    EXPECT_EQ(mouse.state(), before);
    EXPECT_EQ(mouse.pendingInputReports(), 0u);
}

TEST(SimulatedMouse, SwitchingToAStageNeedsADpiButtonAndThePlug) {
    SimulatedMouse mouse;
    // These are the report indexes of all eight buttons. Function 1 is not a DPI function, so the
    // factory DPI buttons are gone too.
    for (const std::uint8_t index : std::array<std::uint8_t, 8>{1, 2, 3, 5, 4, 6, 8, 9}) {
        ASSERT_TRUE(send(mouse, {7, 0x10, index, 1, 0, 0, 0, 0}));
    }
    EXPECT_EQ(mouse.switchToStage(1).message(), "no button of the mouse switches DPI stages");
    // The cycle function qualifies just as Up and Down do. Index 9 belongs to button 7, which
    // explains the code 0xF9 below.
    ASSERT_TRUE(send(mouse, {7, 0x10, 9, kDpiCycle, 0, 0, 0, 0}));  // button 7
    ASSERT_TRUE(mouse.switchToStage(1));
    EXPECT_EQ(readOne(mouse), (std::vector<std::uint8_t>{6, 0xF9, 1, 0, 0, 0, 0, 0}));
    readOne(mouse);
    mouse.unplug();
    EXPECT_EQ(mouse.switchToStage(2).message(), "the simulated mouse is unplugged");
}

TEST(SimulatedMouse, ShowsMacroReportsAsTheKeystrokesAndClicksTheComputerGets) {
    SimulatedMouse mouse;
    using K = HostEvent::Kind;
    // A keyboard report lists the keys held at that moment, so the mouse has to compare it with
    // the previous one to find what went down or up. Position does not matter: when b moves to the
    // first slot, it causes no event.
    ASSERT_TRUE(send(mouse, {7, 0x15, 0x04, 0, 0, 0, 0, 0}));     // a down
    ASSERT_TRUE(send(mouse, {7, 0x15, 0x04, 0x05, 0, 0, 0, 0}));  // b down
    ASSERT_TRUE(send(mouse, {7, 0x15, 0x05, 0, 0, 0, 0, 0}));     // a up (b moved to slot 0)
    ASSERT_TRUE(send(mouse, {7, 0x15, 0x05, 0, 0, 0, 0, 0}));     // nothing changes
    // Button bits are inverted, a clear bit meaning held. 0xFE clears bit 0, left; 0xFA also
    // clears bit 2, middle, which the events number 240 + 2 = 242.
    ASSERT_TRUE(send(mouse, {7, 0x16, 0, 0xFE, 0, 0, 0, 0}));     // left down
    ASSERT_TRUE(send(mouse, {7, 0x16, 0, 0xFA, 0, 0, 0, 0}));     // middle down
    ASSERT_TRUE(send(mouse, {7, 0x16, 0, 0xFF, 0, 0, 0, 0}));     // both up
    // The high byte comes first, so 01 92 is 0x192. It gives a single event and leaves the held
    // keys as they were: b goes up only with the next report.
    ASSERT_TRUE(send(mouse, {7, 0x17, 0x01, 0x92, 0, 0, 0, 0}));  // AL Calculator
    ASSERT_TRUE(send(mouse, {7, 0x15, 0, 0, 0, 0, 0, 0}));        // b up
    const std::vector<HostEvent> expected{
        {K::KeyDown, 0x04},   {K::KeyDown, 0x05},   {K::KeyUp, 0x04},
        {K::ButtonDown, 240}, {K::ButtonDown, 242}, {K::ButtonUp, 240},
        {K::ButtonUp, 242},   {K::Consumer, 0x192}, {K::KeyUp, 0x05},
    };
    EXPECT_EQ(mouse.hostEvents(), expected);
    EXPECT_EQ(mouse.state().keysHeld, (std::array<std::uint8_t, 6>{}));
    // With inverted bits, 0xFF means no button is held.
    EXPECT_EQ(mouse.state().buttonsHeld, 0xFF);
}

TEST(SimulatedMouse, WakeEndsABlockedReadAndUnplugEndsEveryRead) {
    SimulatedMouse mouse;
    std::atomic<int> removals = 0;
    mouse.setRemovalCallback([&] { ++removals; });
    // Written by the reader thread alone and looked at after join, so it needs no lock.
    std::vector<ReadResult> results;
    std::thread reader([&] {
        std::vector<std::uint8_t> report;
        // Runs until Gone, so the thread can end only if unplug reaches a read that is waiting or
        // still to come.
        for (ReadResult result = ReadResult::Report; result != ReadResult::Gone;) {
            result = mouse.readInputReport(report);
            results.push_back(result);
        }
    });
    mouse.wake();
    ASSERT_TRUE(send(mouse, {7, 0x10, 1, 0, 0, 0, 0, 0}));
    mouse.press(0);
    mouse.unplug();
    // The second unplug must do nothing: the callback count is expected to stay at 1.
    mouse.unplug();
    reader.join();
    EXPECT_EQ(removals, 1);
    ASSERT_FALSE(results.empty());
    // The earlier results depend on how the threads interleave, for example whether the press is
    // read before the unplug, so the last one is all that can be fixed.
    EXPECT_EQ(results.back(), ReadResult::Gone);
    std::vector<std::uint8_t> report;
    EXPECT_EQ(mouse.readInputReport(report), ReadResult::Gone);
    EXPECT_FALSE(mouse.press(0));
    EXPECT_FALSE(send(mouse, {7, 0x11, 1, 0, 0, 0, 0, 0}));

    int lateRemovals = 0;  // a listener that comes after the removal still hears of it
    // The mouse is already gone, so the callback runs during this very call, and the next line can
    // check it without waiting.
    mouse.setRemovalCallback([&] { ++lateRemovals; });
    EXPECT_EQ(lateRemovals, 1);
}

// A quick unplug and plug: the worker's stop (a wake) comes after the unplug and the plug
// follows before its read woke. The read must still end, or the stop waits for ever.
TEST(SimulatedMouse, AWakeBetweenUnplugAndPlugStillEndsTheNextRead) {
    SimulatedMouse mouse;
    mouse.unplug();
    // No read is waiting yet, so the wake has to be remembered, and plugging in must not clear it.
    mouse.wake();
    ASSERT_TRUE(mouse.plug());
    // Runs on another thread so that this one can stop waiting if the read does not return.
    std::future<ReadResult> read = std::async(std::launch::async, [&] {
        std::vector<std::uint8_t> report;
        return mouse.readInputReport(report);
    });
    const bool ended = read.wait_for(test::kPatience) == std::future_status::ready;
    // The future of std::async waits for its thread when destroyed. Without this unplug, a failing
    // test would hang at the assertion below instead of reporting the failure.
    if (!ended) {
        mouse.unplug();  // lets the read go so the test can end
    }
    ASSERT_TRUE(ended);
    // Woken and not Gone: by now the mouse is plugged in again, so the remembered wake is what
    // ends the read.
    EXPECT_EQ(read.get(), ReadResult::Woken);
}

TEST(SimulatedMouse, PlugGivesAFactoryFreshMouseThatReportsAndCanBeRemovedAgain) {
    SimulatedMouse mouse;
    const SimulatedMouseState factory = mouse.state();
    int plugs = 0;
    mouse.setPlugCallback([&] { ++plugs; });
    // Refused, and the callback stays silent too, as the count of 1 after the real plug shows.
    EXPECT_FALSE(mouse.plug());  // plugged in from the start
    ASSERT_TRUE(send(mouse, {7, 0x10, 1, 0, 0, 0, 0, 0}));
    mouse.unplug();
    EXPECT_TRUE(mouse.plug());
    EXPECT_EQ(plugs, 1);
    EXPECT_EQ(mouse.state(), factory);  // it lost power with what the program had set

    int removals = 0;
    mouse.setRemovalCallback([&] { ++removals; });
    // The earlier removal is over once the mouse is back, so a listener added now is not told of
    // it.
    EXPECT_EQ(removals, 0);
    // Needed a second time because the plug restored the factory function of button 0; the read
    // below relies on the press being reported.
    ASSERT_TRUE(send(mouse, {7, 0x10, 1, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(mouse.press(0));
    std::vector<std::uint8_t> report;
    EXPECT_EQ(mouse.readInputReport(report), ReadResult::Report);
    mouse.unplug();
    // Unplugging works for the replugged mouse as it did the first time: the callback runs once
    // and reads end with Gone.
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(mouse.readInputReport(report), ReadResult::Gone);
}

}  // namespace
}  // namespace mdx
