// The reader's decision table, row by row in both macro modes, applied to ActionState.

#include <gtest/gtest.h>

#include <thread>

#include "runtime/action_state.h"
#include "runtime/device_event_reader.h"
#include "runtime/input_report_rules.h"

namespace mdx {
namespace {

// Every report byte 1 falls into one of these two classes. 0xF1 is the first button code and 0xF0
// the last byte below it, so both sides of the edge are in the lists further down.
enum class Code { NotButton, Button };
enum class Value { Release, Press };
enum class Mode { Zero, NotZero };

// The reader's table as the mouse's behaviour demands it: first matching row wins.
struct Row {
    Code code;
    Value value;
    int busy;  // -1: any
    int mode;  // -1: any, 0: zero, 1: not zero
    // What both the plain decision and the reader must return for every input the row covers.
    ReaderEffect effect;
};
// The test takes each row on its own and does not look at the rows before it, so rows must not
// overlap: an input covered by two rows with different effects would fail one of them. As they
// stand, the nine rows cover each combination of class, value, busy and mode once.
constexpr Row kTable[] = {
    {Code::NotButton, Value::Press, 1, -1, ReaderEffect::RequestStop},
    {Code::NotButton, Value::Release, 1, -1, ReaderEffect::RequestStop},
    {Code::NotButton, Value::Press, 0, -1, ReaderEffect::None},
    {Code::NotButton, Value::Release, 0, -1, ReaderEffect::None},
    {Code::Button, Value::Release, -1, 1, ReaderEffect::RequestStop},
    {Code::Button, Value::Release, -1, 0, ReaderEffect::None},
    {Code::Button, Value::Press, 0, -1, ReaderEffect::StartAction},
    {Code::Button, Value::Press, 1, 0, ReaderEffect::RequestStop},
    {Code::Button, Value::Press, 1, 1, ReaderEffect::None},
};

// Representative bytes of each class: the edges and a few inside.
constexpr std::uint8_t kNotButtonCodes[] = {0x00, 0x01, 0x7F, 0xEF, 0xF0};
constexpr std::uint8_t kButtonCodes[] = {0xF1, 0xF2, 0xF4, 0xF7, 0xF9, 0xFF};
// Anything but the release byte counts as a press. 0x7F and 0x81 sit on either side of 0x80, the
// byte the releases below carry, so a test of the top bit alone would be caught by 0x81 and 0xFF.
constexpr std::uint8_t kPressValues[] = {0x00, 0x01, 0x02, 0x03, 0x7F, 0x81, 0xFF};
constexpr int kZeroModes[] = {0};
// Includes a negative mode, because the rule is "not zero" and not "greater than zero".
constexpr int kNotZeroModes[] = {1, 2, -1};

// Turns the wildcard of a row into concrete states: -1 gives {0, 1}, while 1 gives just {1}.
std::vector<int> expand(int busy) {
    return busy < 0 ? std::vector<int>{0, 1} : std::vector<int>{busy};
}

struct ReaderFixture {
    ActionState state;
    SharedProfile profile;
    DeviceEventReader reader{state, profile};

    // Puts the state where the case needs it. 0xAA and 0xBB occur in none of the tested codes and
    // values, so a reader that writes the pressed bytes when it should not is noticed. The macro
    // mode goes through the profile, since handleReport is not given it as an argument.
    void setUp(int busy, int macroMode) {
        state.executorBusy = busy;
        state.stopRequested = 0;
        state.pressedCode = 0xAA;
        state.pressedValue = 0xBB;
        profile.update([&](MouseProfile& p) { p.macroMode = macroMode; });
    }
};

TEST(DeviceEventReaderTest, EveryRowOfTheDecisionTableInBothMacroModes) {
    int cases = 0;
    for (const Row& row : kTable) {
        const std::span<const std::uint8_t> codes =
            row.code == Code::Button ? std::span<const std::uint8_t>(kButtonCodes)
                                     : std::span<const std::uint8_t>(kNotButtonCodes);
        const std::span<const std::uint8_t> values =
            row.value == Value::Press ? std::span<const std::uint8_t>(kPressValues)
                                      : std::span<const std::uint8_t>();
        std::vector<std::uint8_t> valueList(values.begin(), values.end());
        // The span is empty for a release row, so the one release value is filled in here; without
        // it the row would run no case at all.
        if (row.value == Value::Release) {
            valueList = {kReleaseValue};
        }
        std::vector<int> modes;
        // A mode of -1 passes both conditions and yields {0, 1, 2, -1}; 0 yields {0} and 1 yields
        // {1, 2, -1}.
        if (row.mode != 1) {
            modes.insert(modes.end(), std::begin(kZeroModes), std::end(kZeroModes));
        }
        if (row.mode != 0) {
            modes.insert(modes.end(), std::begin(kNotZeroModes), std::end(kNotZeroModes));
        }
        for (const std::uint8_t code : codes) {
            for (const std::uint8_t value : valueList) {
                for (const int busy : expand(row.busy)) {
                    for (const int mode : modes) {
                        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << int{code}
                                                        << " value 0x" << int{value} << std::dec
                                                        << " busy " << busy << " mode " << mode);
                        // The pure decision is checked first, then the same input as a whole
                        // report, so a failure tells whether the rule or its application is wrong.
                        EXPECT_EQ(decideButtonEvent(code, value, busy != 0, mode), row.effect);

                        // A new fixture for each case, because a started action or a requested
                        // stop would otherwise leak into the next one.
                        ReaderFixture f;
                        f.setUp(busy, mode);
                        const std::vector<std::uint8_t> report{6, code, value, 0, 0, 0, 0, 0};
                        EXPECT_EQ(f.reader.handleReport(report), row.effect);
                        switch (row.effect) {
                            case ReaderEffect::StartAction:
                                EXPECT_EQ(f.state.pressedCode, code);
                                EXPECT_EQ(f.state.pressedValue, value);
                                EXPECT_EQ(f.state.executorBusy, 1);
                                EXPECT_EQ(f.state.stopRequested, 0);
                                break;
                            case ReaderEffect::RequestStop:
                                EXPECT_EQ(f.state.stopRequested, 1);
                                // The stop is only a request: the reader leaves executorBusy
                                // alone. It is also raised when idle, for a button release in a
                                // non-zero mode, which is how a stale stop can arise.
                                EXPECT_EQ(f.state.executorBusy, busy);
                                EXPECT_EQ(f.state.pressedCode, 0xAA);
                                break;
                            case ReaderEffect::None:
                                EXPECT_EQ(f.state.stopRequested, 0);
                                EXPECT_EQ(f.state.executorBusy, busy);
                                EXPECT_EQ(f.state.pressedCode, 0xAA);
                                EXPECT_EQ(f.state.pressedValue, 0xBB);
                                break;
                        }
                        ++cases;
                    }
                }
            }
        }
    }
    // Guards against loops that run empty and so pass without checking anything. The present lists
    // give 704 cases, 140 of them from the first row.
    EXPECT_GT(cases, 200);
}

TEST(DeviceEventReaderTest, OtherReportIdsAndTruncatedReportsAreIgnoredInEveryState) {
    // With report ID 6 and full length, the first entry would start an action when idle, the
    // second would request a stop in mode 1, and the third would request one while busy.
    const std::vector<std::vector<std::uint8_t>> ignored = {
        {7, 0xF1, 0x01, 0, 0, 0, 0, 0},  // a feature report ID
        {0, 0xF1, 0x80, 0, 0, 0, 0, 0},
        {5, 0x00, 0x00, 0, 0, 0, 0, 0},
        {6, 0xF1},  // byte 2 missing
        {6},
        {},
    };
    for (const auto& report : ignored) {
        for (const int busy : {0, 1}) {
            for (const int mode : {0, 1}) {
                ReaderFixture f;
                f.setUp(busy, mode);
                EXPECT_EQ(f.reader.handleReport(report), ReaderEffect::None);
                EXPECT_EQ(f.state.executorBusy, busy);
                EXPECT_EQ(f.state.stopRequested, 0);
                EXPECT_EQ(f.state.pressedCode, 0xAA);
            }
        }
    }
}

TEST(DeviceEventReaderTest, QuickReleaseDoesNotReplaceTheStartingByte2) {
    ReaderFixture f;
    f.setUp(0, 0);
    // The press value is 0x02 and not the usual 0x01, so the check below shows that the byte of
    // the report itself was kept. The release then meets a busy executor in mode 0, where it has
    // no effect.
    f.reader.handleReport(std::vector<std::uint8_t>{6, 0xF6, 0x02, 0, 0, 0, 0, 0});
    f.reader.handleReport(std::vector<std::uint8_t>{6, 0xF6, 0x80, 0, 0, 0, 0, 0});
    EXPECT_EQ(f.state.pressedCode, 0xF6);
    EXPECT_EQ(f.state.pressedValue, 0x02);
}

TEST(DeviceEventReaderTest, NewActionStartsWithoutAStaleStop) {
    // A stop that arrived after the executor's last check must not end the next action early.
    ReaderFixture f;
    f.setUp(0, 0);
    f.state.stopRequested = 1;
    f.reader.handleReport(std::vector<std::uint8_t>{6, 0xF1, 0x01, 0, 0, 0, 0, 0});
    EXPECT_EQ(f.state.executorBusy, 1);
    EXPECT_EQ(f.state.stopRequested, 0);
}

TEST(DeviceEventReaderTest, CodeAndByte2ArePublishedBeforeExecutorBusy) {
    // A thread that reads executorBusy first must find every press with its own code and
    // value. ThreadSanitizer checks the accesses, the values check the order.
    ActionState state;
    constexpr int kPresses = 2000;
    // Plays the executor's part: wait for busy, read the pair, then hand the state back with
    // finishAction. The two threads alternate, so no press is overwritten before it has been read.
    std::jthread executor([&] {
        for (int i = 0; i < kPresses; ++i) {
            while (state.executorBusy.load() != 1) {
                std::this_thread::yield();
            }
            const std::uint8_t code = state.pressedCode;
            const std::uint8_t value = state.pressedValue;
            EXPECT_EQ(value, static_cast<std::uint8_t>(code ^ 0x5A));
            state.finishAction();
        }
    });
    for (int i = 0; i < kPresses; ++i) {
        while (state.executorBusy.load() != 0) {
            std::this_thread::yield();
        }
        const auto code = static_cast<std::uint8_t>(0xF1 + i % 15);
        // The value is derived from the code, for example 0xF1 goes with 0xAB, so a code from one
        // press paired with the value of another is caught. The codes run from 0xF1 to 0xFF and
        // then start again.
        state.publishPress(code, static_cast<std::uint8_t>(code ^ 0x5A));
    }
    executor.join();
}

}  // namespace
}  // namespace mdx
