// Exact bytes of every command, sent through the shared report so the bytes a command leaves
// alone show what earlier reports put there.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device/command_tables.h"
#include "device/commands.h"
#include "device/device_link.h"
#include "support/literal_bytes.h"
#include "support/recording_transport.h"

namespace mdx {
namespace {

using test::Bytes;
using test::RecordingTransport;
using test::ReportRecord;

// Text in place of raw bytes, so a mismatch prints in the same form as the expected strings.
std::string hex(const Bytes& bytes) {
    return test::hex(bytes, " ");
}

std::vector<std::string> hex(const std::vector<Bytes>& reports) {
    std::vector<std::string> texts;
    for (const Bytes& report : reports) {
        texts.push_back(hex(report));
    }
    return texts;
}

// Fields not given here keep MouseProfile's defaults. Both arrays are indexed by stage, and
// dpiLevel is an int so that out-of-range levels can be passed.
MouseProfile dpiProfile(std::array<std::uint8_t, 4> dpiSet, std::array<std::uint8_t, 4> enabled,
                        int dpiLevel) {
    MouseProfile profile;
    profile.dpiSet = dpiSet;
    profile.dpiEnabled = enabled;
    profile.dpiLevel = dpiLevel;
    return profile;
}

void sendDpiStages(DeviceLink& link, const MouseProfile& profile) {
    for (int stage = 0; stage < kDpiStageCount; ++stage) {
        EXPECT_TRUE(link.sendReport(encodeDpiStage(profile, stage)));
    }
}

// The result of each send is ignored because some tests press keys while no report can go out, and
// only the change of key state matters there.
void pressKeys(DeviceLink& link, std::initializer_list<std::uint8_t> codes) {
    for (std::uint8_t code : codes) {
        link.sendKeyEvent(code, kKeyPress);
    }
}

// One row of the table below. Both steps run on the same link, so what before leaves in the shared
// report shows up in the bytes that act does not write.
struct GoldenCase {
    const char* name;
    std::function<void(DeviceLink&)> before;  // earlier reports: not checked, leave stale bytes
    std::function<void(DeviceLink&)> act;
    std::vector<std::string> expected;  // the reports act sends
};

// GoogleTest finds this by argument lookup and prints the case name instead of a dump of the
// struct's bytes.
void PrintTo(const GoldenCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandGolden : public testing::TestWithParam<GoldenCase> {};

TEST_P(CommandGolden, SendsExactBytes) {
    const GoldenCase& c = GetParam();
    // Shared with the transport, which moves into the link, so the test can still read what was
    // sent.
    auto record = std::make_shared<ReportRecord>();
    DeviceLink link(std::make_unique<RecordingTransport>(record));
    c.before(link);
    // Empties the record, so that only the reports of act are compared; the link's buffer and held
    // keys stay as before left them.
    record->take();
    c.act(link);
    EXPECT_EQ(hex(record->take()), c.expected);
}

const auto nothing = [](DeviceLink&) {};

// The last argument names each test after its case, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Reports, CommandGolden,
    testing::Values(
        GoldenCase{"dpi_stages_0_5_8_11_keep_held_keys_in_bytes_5_to_7",
                   [](DeviceLink& link) {
                       // Six keys fill bytes 2 to 7 with 04 to 09. A DPI report writes only up to
                       // byte 4, so 07 08 09 remain at the end.
                       pressKeys(link, {4, 5, 6, 7, 8, 9});
                   },
                   [](DeviceLink& link) {
                       // Byte 2 is 0x40 plus the level, here 42. In byte 3 the low digit is 8 plus
                       // the stage and the high digit stands for the value index, which is not
                       // linear: 5 gives 6, but 8 gives b. Byte 4 has one bit per enabled stage,
                       // so four stages make 0f.
                       sendDpiStages(link, dpiProfile({0, 5, 8, 11}, {1, 1, 1, 1}, 2));
                   },
                   {"07 09 42 18 0f 07 08 09", "07 09 42 69 0f 07 08 09", "07 09 42 ba 0f 07 08 09",
                    "07 09 42 fb 0f 07 08 09"}},
        GoldenCase{"dpi_stage_mask_and_level",
                   nothing,
                   [](DeviceLink& link) {
                       // Stages 0 and 2 enabled give the mask 1 + 4 = 05. Reports for the disabled
                       // stages are sent too, with the same mask and level.
                       sendDpiStages(link, dpiProfile({1, 2, 3, 4}, {1, 0, 1, 0}, 0));
                   },
                   {"07 09 40 28 05 00 00 00", "07 09 40 39 05 00 00 00", "07 09 40 4a 05 00 00 00",
                    "07 09 40 5b 05 00 00 00"}},
        GoldenCase{"dpi_value_index_above_11_is_sent_as_11",
                   nothing,
                   [](DeviceLink& link) {
                       // Indexes 12 and 255 get the same high digit f as 11, while 7 in the last
                       // stage shows an in-range index keeping its own, 9.
                       sendDpiStages(link, dpiProfile({12, 255, 11, 7}, {1, 1, 0, 0}, 3));
                   },
                   {"07 09 43 f8 03 00 00 00", "07 09 43 f9 03 00 00 00", "07 09 43 fa 03 00 00 00",
                    "07 09 43 9b 03 00 00 00"}},
        GoldenCase{"dpi_level_outside_0_to_3_is_sent_as_nearest_stage",
                   nothing,
                   [](DeviceLink& link) {
                       // 200, 4 and the largest int end as level 3 (43), and -1 as level 0 (40).
                       for (int level : {200, 4, -1, 2147483647}) {
                           EXPECT_TRUE(link.sendReport(
                               encodeDpiStage(dpiProfile({0, 0, 0, 0}, {1, 0, 0, 0}, level), 0)));
                       }
                   },
                   {"07 09 43 18 01 00 00 00", "07 09 43 18 01 00 00 00", "07 09 40 18 01 00 00 00",
                    "07 09 43 18 01 00 00 00"}},
        GoldenCase{
            "led_carries_stage_mask_of_last_dpi_report",
            [](DeviceLink& link) {
                // Leaves the mask 05 in byte 4. The LED report writes bytes 1 to 3 only, so the
                // mask goes out with it.
                EXPECT_TRUE(link.sendReport(encodeDpiStage(dpiProfile({}, {1, 0, 1, 0}, 0), 3)));
            },
            [](DeviceLink& link) { EXPECT_TRUE(link.sendReport(encodeLed(3))); },
            {"07 13 7f 17 05 00 00 00"}},
        GoldenCase{"led_modes_and_values_above_3",
                   nothing,
                   [](DeviceLink& link) {
                       // Modes 0, 1 and 2 give 10, 13 and 16; 4 and 255 give 17, the byte that
                       // mode 3 gives in the case above.
                       for (std::uint8_t led : {0, 1, 2, 4, 255}) {
                           EXPECT_TRUE(link.sendReport(encodeLed(led)));
                       }
                   },
                   {"07 13 7f 10 00 00 00 00", "07 13 7f 13 00 00 00 00", "07 13 7f 16 00 00 00 00",
                    "07 13 7f 17 00 00 00 00", "07 13 7f 17 00 00 00 00"}},
        GoldenCase{
            "fire_time_clears_bytes_4_to_7",
            [](DeviceLink& link) {
                // Puts 06 to 09 in bytes 4 to 7, so that the zeros expected there prove the
                // command clears them.
                pressKeys(link, {4, 5, 6, 7, 8, 9});
            },
            [](DeviceLink& link) {
                // The time is sent in units of 8, rounded down, high byte first: 300 / 8 = 37 =
                // 0x25, 7 gives 0, 2047 gives ff, and 2048 gives 256 = 01 00. A negative time is
                // sent as 0.
                for (int fireTime : {300, 0, 7, 2047, 2048, -8}) {
                    EXPECT_TRUE(link.sendReport(encodeFireTime(fireTime)));
                }
            },
            {"07 12 00 25 00 00 00 00", "07 12 00 00 00 00 00 00", "07 12 00 00 00 00 00 00",
             "07 12 00 ff 00 00 00 00", "07 12 01 00 00 00 00 00", "07 12 00 00 00 00 00 00"}},
        GoldenCase{"button_functions",
                   nothing,
                   [](DeviceLink& link) {
                       // Button numbers are not the ones sent: 0 to 7 go out as 1, 2, 3, 5, 4, 6,
                       // 8, 9, with 3 and 4 swapped and 7 skipped. Function codes are translated
                       // as well, for example 11 to 07 and 14 to 0a; codes 7, 10, 18, 52 and -1
                       // are sent as 00.
                       const std::pair<int, ButtonFunction> buttons[] = {
                           {0, 0},  {1, 6},  {2, 7},  {3, 10}, {4, 11},
                           {5, 14}, {6, 17}, {7, 18}, {0, 52}, {1, -1}};
                       for (auto [button, code] : buttons) {
                           EXPECT_TRUE(link.sendReport(encodeButtonFunction(button, code)));
                       }
                   },
                   {"07 10 01 00 00 00 00 00", "07 10 02 06 00 00 00 00", "07 10 03 00 00 00 00 00",
                    "07 10 05 00 00 00 00 00", "07 10 04 07 00 00 00 00", "07 10 06 0a 00 00 00 00",
                    "07 10 08 0d 00 00 00 00", "07 10 09 00 00 00 00 00", "07 10 01 00 00 00 00 00",
                    "07 10 02 00 00 00 00 00"}},
        GoldenCase{
            "wheel_writes_from_byte_1_and_keeps_byte_4",
            [](DeviceLink& link) {
                // Leaves 40 18 03 in bytes 2 to 4. The wheel report overwrites the first two with
                // its state and a zero, and the mask 03 stays.
                EXPECT_TRUE(link.sendReport(encodeDpiStage(dpiProfile({}, {1, 1, 0, 0}, 0), 0)));
            },
            [](DeviceLink& link) {
                EXPECT_TRUE(link.sendReport(encodeWheel(1)));
                EXPECT_TRUE(link.sendReport(encodeWheel(0)));
            },
            {"07 11 01 00 03 00 00 00", "07 11 00 00 03 00 00 00"}},
        GoldenCase{"wheel_outside_0_and_1_is_sent_as_nearest_state",
                   nothing,
                   [](DeviceLink& link) {
                       // 0x102 would become 2 if cut to a byte, so the limit has to be applied to
                       // the whole int. The last value is the smallest int, written as a
                       // subtraction because its literal would not fit an int.
                       for (int wheel : {77, 0x102, -1, -2147483647 - 1}) {
                           EXPECT_TRUE(link.sendReport(encodeWheel(wheel)));
                       }
                   },
                   {"07 11 01 00 00 00 00 00", "07 11 01 00 00 00 00 00", "07 11 00 00 00 00 00 00",
                    "07 11 00 00 00 00 00 00"}},
        GoldenCase{"wheel_as_first_report_still_carries_report_id",
                   nothing,
                   [](DeviceLink& link) { EXPECT_TRUE(link.sendReport(encodeWheel(0))); },
                   {"07 11 00 00 00 00 00 00"}},
        GoldenCase{"consumer_key_writes_from_byte_1",
                   [](DeviceLink& link) {
                       pressKeys(link, {4, 5, 6});
                   },
                   [](DeviceLink& link) {
                       // The usage goes high byte first into bytes 2 and 3: function 21 has usage
                       // 0x0223, sent as 02 23. Byte 4 still holds the third key, 06.
                       EXPECT_TRUE(link.sendReport(encodeConsumerKey(*consumerUsageOf(28))));
                       EXPECT_TRUE(link.sendReport(encodeConsumerKey(*consumerUsageOf(21))));
                   },
                   {"07 17 00 e2 06 00 00 00", "07 17 02 23 06 00 00 00"}},
        GoldenCase{"exit_keeps_bytes_4_to_7",
                   [](DeviceLink& link) {
                       // Exit zeroes bytes 2 and 3, where 04 and 05 were, and leaves the other
                       // four keys in place.
                       pressKeys(link, {4, 5, 6, 7, 8, 9});
                   },
                   [](DeviceLink& link) { EXPECT_TRUE(link.sendReport(encodeExit())); },
                   {"07 20 00 00 06 07 08 09"}},
        GoldenCase{
            "seven_key_macro_drops_seventh_and_its_release_frees_sixth",
            nothing,
            [](DeviceLink& link) {
                // There are six slots. The seventh press changes nothing, yet a report still goes
                // out, which is why the full line appears twice.
                pressKeys(link, {4, 5, 6, 7, 8, 9, 10});
                // Key 10 holds no slot, so its release empties the last one and lets go of 9
                // instead. The release of 4 then moves the remaining keys one slot down.
                link.sendKeyEvent(10, kKeyRelease);
                link.sendKeyEvent(4, kKeyRelease);
            },
            {"07 15 04 00 00 00 00 00", "07 15 04 05 00 00 00 00", "07 15 04 05 06 00 00 00",
             "07 15 04 05 06 07 00 00", "07 15 04 05 06 07 08 00", "07 15 04 05 06 07 08 09",
             "07 15 04 05 06 07 08 09", "07 15 04 05 06 07 08 00", "07 15 05 06 07 08 00 00"}},
        GoldenCase{"release_of_key_not_held_clears_slot_5",
                   [](DeviceLink& link) {
                       // With all slots taken, releasing a code that is not among them clears slot
                       // 5, counted from 0, which held 09.
                       pressKeys(link, {4, 5, 6, 7, 8, 9});
                   },
                   [](DeviceLink& link) { link.sendKeyEvent(0x2C, kKeyRelease); },
                   {"07 15 04 05 06 07 08 00"}},
        GoldenCase{"release_from_the_middle_closes_up_and_other_actions_change_nothing",
                   [](DeviceLink& link) {
                       pressKeys(link, {4, 5, 6});
                   },
                   [](DeviceLink& link) {
                       link.sendKeyEvent(5, kKeyRelease);
                       // Action 3 is neither press nor release: key 7 is not added, but the
                       // unchanged state is sent again.
                       link.sendKeyEvent(7, 3);
                   },
                   {"07 15 04 06 00 00 00 00", "07 15 04 06 00 00 00 00"}},
        GoldenCase{
            "mouse_buttons_keep_byte_2_and_ignore_code_243",
            [](DeviceLink& link) {
                pressKeys(link, {4, 5, 6});
            },
            [](DeviceLink& link) {
                // Byte 3 has a bit per button that is 0 while the button is held: from ff,
                // pressing 240, 241 and 242 gives fe, fc and f8, and releasing 241 gives fa. Code
                // 243 and action 3 leave it at fa but still send a report. Bytes 2 and 4 keep keys
                // 4 and 6.
                link.sendKeyEvent(240, kKeyPress);
                link.sendKeyEvent(241, kKeyPress);
                link.sendKeyEvent(242, kKeyPress);
                link.sendKeyEvent(241, kKeyRelease);
                link.sendKeyEvent(243, kKeyPress);
                link.sendKeyEvent(240, 3);
            },
            {"07 16 04 fe 06 00 00 00", "07 16 04 fc 06 00 00 00", "07 16 04 f8 06 00 00 00",
             "07 16 04 fa 06 00 00 00", "07 16 04 fa 06 00 00 00", "07 16 04 fa 06 00 00 00"}},
        GoldenCase{"release_all_lets_go_of_buttons_then_keys",
                   [](DeviceLink& link) {
                       pressKeys(link, {4, 5});
                       link.sendKeyEvent(240, kKeyPress);
                       link.sendKeyEvent(242, kKeyPress);
                   },
                   [](DeviceLink& link) {
                       // One report frees all buttons at once, with byte 3 back to ff. Byte 2
                       // still shows key 4 there, because the keys are cleared only by the second
                       // report.
                       link.releaseMouseButtons();
                       link.releaseKeys();
                   },
                   {"07 16 04 ff 00 00 00 00", "07 15 00 00 00 00 00 00"}}),
    [](const testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

TEST(MouseFunction, FlagsFollowTheFunctionsTheMouseChangesOnItsOwn) {
    struct Case {
        ButtonFunction code;
        bool dpiButton;
        bool pollingButton;
    };
    // Codes 6, 15 and 16 set the DPI flag and 14 the polling flag. The remaining codes, including
    // two far outside the list, must set neither.
    for (const Case& c :
         {Case{6, true, false}, Case{15, true, false}, Case{16, true, false}, Case{14, false, true},
          Case{10, false, false}, Case{5, false, false}, Case{17, false, false},
          Case{21, false, false}, Case{-3, false, false}, Case{1000, false, false}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(mouseFunctionOf(c.code).dpiButton, c.dpiButton);
        EXPECT_EQ(mouseFunctionOf(c.code).pollingButton, c.pollingButton);
    }
}

// Checks both ends of the range, 21 and 30, with the codes just outside it, and the smallest int,
// which must not wrap into a valid index.
TEST(ConsumerUsage, OnlyMultimediaFunctionsHaveOne) {
    EXPECT_EQ(consumerUsageOf(21), 0x0223);
    EXPECT_EQ(consumerUsageOf(30), 0x0192);
    EXPECT_EQ(consumerUsageOf(20), std::nullopt);
    EXPECT_EQ(consumerUsageOf(31), std::nullopt);
    EXPECT_EQ(consumerUsageOf(-2147483647 - 1), std::nullopt);
}

TEST(DeviceLinkSending, ReportHasTheFeatureLengthOfTheMouse) {
    // The command itself fills only the first bytes; the rest of a longer report has to be zero,
    // up to the length the transport gives.
    for (std::size_t length : {std::size_t{8}, std::size_t{65}, std::size_t{300}}) {
        auto record = std::make_shared<ReportRecord>();
        DeviceLink link(std::make_unique<RecordingTransport>(record, length));
        ASSERT_TRUE(link.sendReport(encodeLed(1)));
        Bytes expected(length, 0);
        std::copy_n(Bytes{7, 0x13, 0x7F, 0x13}.begin(), 4, expected.begin());
        EXPECT_EQ(record->take(), std::vector<Bytes>{expected}) << length;
    }
}

TEST(DeviceLinkSending, NothingIsSentWithoutMouseOrWithTooShortReports) {
    // A link without a transport is a valid object: each send reports failure and nothing is
    // dereferenced.
    DeviceLink absent(nullptr);
    EXPECT_FALSE(absent.connected());
    EXPECT_FALSE(absent.sendReport(encodeExit()));
    EXPECT_FALSE(absent.sendKeyEvent(4, kKeyPress));
    EXPECT_FALSE(absent.releaseMouseButtons());
    EXPECT_FALSE(absent.releaseKeys());

    auto record = std::make_shared<ReportRecord>();
    // Four bytes cannot hold a command, so the link refuses before the transport records anything.
    DeviceLink tooShort(std::make_unique<RecordingTransport>(record, 4));
    EXPECT_FALSE(tooShort.sendReport(encodeExit()));
    EXPECT_TRUE(record->take().empty());

    // A refusal keeps the transport's reason.
    DeviceLink refusing(std::make_unique<RecordingTransport>(record));
    record->refuseFeatureReports = true;
    EXPECT_EQ(refusing.sendReport(encodeExit()).message(), "refused by the test");
}

TEST(DeviceLinkSending, KeyStateChangesAlsoWhenReportsCannotBeSent) {
    DeviceLink absent(nullptr);
    pressKeys(absent, {4, 5, 6, 7, 8, 9, 10});
    // The seventh key was dropped, so this takes the path that empties the last slot, here without
    // a transport.
    EXPECT_FALSE(absent.sendKeyEvent(10, kKeyRelease));
    absent.releaseMouseButtons();
    absent.releaseKeys();

    // While the mouse refuses reports, the held keys and the shared report still change as if
    // they had been sent, so the next report that goes through carries the true state.
    auto record = std::make_shared<ReportRecord>();
    DeviceLink link(std::make_unique<RecordingTransport>(record));
    record->refuseFeatureReports = true;
    // After these refused events keys 4 and 6 and button 240 are held. Pressing 7 then gives 04 06
    // 07, which shows that the release of 5 was kept.
    pressKeys(link, {4, 5, 6});
    EXPECT_FALSE(link.sendKeyEvent(5, kKeyRelease));
    EXPECT_FALSE(link.sendKeyEvent(240, kKeyPress));
    record->refuseFeatureReports = false;
    ASSERT_TRUE(link.sendKeyEvent(7, kKeyPress));
    EXPECT_EQ(hex(record->take()), std::vector<std::string>{"07 15 04 06 07 00 00 00"});

    record->refuseFeatureReports = true;
    link.releaseMouseButtons();
    link.releaseKeys();
    record->refuseFeatureReports = false;
    ASSERT_TRUE(link.sendKeyEvent(8, kKeyPress));
    // fd means that only 241 is held. If the refused releaseMouseButtons() had not counted, 240
    // would still be down and the byte would be fc.
    ASSERT_TRUE(link.sendKeyEvent(241, kKeyPress));
    EXPECT_EQ(hex(record->take()),
              (std::vector<std::string>{"07 15 08 00 00 00 00 00", "07 16 08 fd 00 00 00 00"}));
}

// Two threads share the buffer: each report must be exactly one command's step, never the
// command byte of one with the parameters of another.
TEST(DeviceLinkSending, ReportsOfTwoThreadsDoNotInterleave) {
    auto record = std::make_shared<ReportRecord>();
    DeviceLink link(std::make_unique<RecordingTransport>(record));
    constexpr int kRounds = 2000;
    // Every DPI report of this test is then 07 09 41 48 0f, so a stray byte from a key report can
    // be told apart.
    const MouseProfile profile = dpiProfile({3, 3, 3, 3}, {1, 1, 1, 1}, 1);
    std::thread apply([&] {
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_TRUE(link.sendReport(encodeDpiStage(profile, 0)));
        }
    });
    // A single key is pressed and released in turn, so a key report can hold only 1e or 00 in byte
    // 2 and zeros after it.
    std::thread keys([&] {
        for (int i = 0; i < kRounds; ++i) {
            link.sendKeyEvent(0x1E, kKeyPress);
            link.sendKeyEvent(0x1E, kKeyRelease);
        }
    });
    apply.join();
    keys.join();
    const std::vector<Bytes> reports = record->take();
    // Each round makes one DPI report and two key reports, 6000 in all, so a lost or doubled
    // report is noticed too.
    ASSERT_EQ(reports.size(), 3u * kRounds);
    for (const Bytes& r : reports) {
        if (r[1] == 0x09) {
            ASSERT_EQ(hex(Bytes(r.begin(), r.begin() + 5)), "07 09 41 48 0f");
        } else {
            ASSERT_EQ(r[1], 0x15);
            ASSERT_TRUE(r[2] == 0x1E || r[2] == 0) << hex(r);
            // Bytes 3 and 4 hold 48 0f after a DPI report. Zeros here show that the key report
            // rewrote them before it was sent.
            ASSERT_EQ(hex(Bytes(r.begin() + 3, r.end())), "00 00 00 00 00");
        }
    }
}

}  // namespace
}  // namespace mdx
