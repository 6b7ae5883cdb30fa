// The action executor sends key reports while the window applies profiles: every report must be
// one command's bytes on top of the report before it, never a mix, and nothing may race
// (run under ThreadSanitizer by the test script).

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "device/commands.h"
#include "device/device_link.h"
#include "device/held_keys.h"
#include "session/apply_profile.h"
#include "support/fake_settings.h"
#include "support/recording_transport.h"

namespace mdx {
namespace {

using test::Bytes;

// The bytes each command writes.
const std::map<std::uint8_t, std::uint8_t> kWrittenBytes{
    {0x10, encodeButtonFunction(0, 0).written},
    {0x11, encodeWheel(0).written},
    {0x09, encodeDpiStage({}, 0).written},
    {0x13, encodeLed(0).written},
    {0x12, encodeFireTime(0).written},
    {0x15, encodeKeysHeld({}).written},
    {0x16, encodeMouseButtonsHeld(0xFF).written},
};

// Gives successive applies different bytes, so that a mixed report would stand out. Entry 5
// switches between 41 and 16, which clears and raises a DPI flag from one apply to the next while
// another thread reads the flags.
MouseProfile profileNumber(int n) {
    MouseProfile p;
    p.buttonFunction = {1, 2, 3, 5, 4, n % 2 ? 16 : 41, 15, 14};
    p.dpiLevel = n % 4;
    p.dpiSet = {static_cast<std::uint8_t>(n % 12), 5, 8, 11};
    p.dpiEnabled = {1, 1, static_cast<std::uint8_t>(n % 2), 1};
    p.ledStatus = static_cast<std::uint8_t>(n % 4);
    p.fireTime = 8 * n;
    return p;
}

TEST(ConcurrentApply, KeyReportsAndProfileReportsNeverInterleave) {
    constexpr int kApplies = 12;
    test::TempDir dir;
    auto record = std::make_shared<test::ReportRecord>();
    DeviceLink device(std::make_unique<test::RecordingTransport>(record));
    test::FakeSettings settings;
    ActionState actionState;
    AppliedState applied;

    std::atomic<bool> applying = true;
    // Filled by the executor thread alone and read only after its join, so it needs no lock.
    std::vector<Bytes> expectedKeyReports;  // what the key thread's steps must put on the wire
    std::thread executor([&] {
        // Has to see the same events in the same order as the link's own key state, from the very
        // first one, or the two drift apart.
        HeldKeys model;
        // Runs at least 50 steps even if the applies finish early, and at most 20000 so that the
        // lists stay bounded.
        for (int i = 0; (applying.load() || i < 50) && i < 20000; ++i) {
            const auto key = static_cast<std::uint8_t>(4 + i % 9);
            // Nine steps press keys 4 to 12 and the next nine release them. Every fifth step sends
            // a code from 240 to 242 instead, so presses and releases do not pair up: key 5 is
            // pressed at step 1, but step 10 sends 241 in place of its release.
            const std::uint8_t action = (i / 9) % 2 == 0 ? kKeyPress : kKeyRelease;
            const std::uint8_t code = i % 5 == 0 ? 240 + i % 3 : key;
            const ReportPatch patch = model.step(code, action);
            Bytes report(8);
            for (std::size_t b = 0; b < 8; ++b) {
                report[b] = patch.value[b];
            }
            // One entry for each event, whether or not it changes what is held; the count at the
            // end relies on this.
            expectedKeyReports.push_back(report);
            device.sendKeyEvent(code, action);
        }
    });
    std::thread flagReader([&] {  // the event reader looks at the flags meanwhile
        int seen = 0;
        while (applying.load()) {
            // Reads the flags while applyProfile writes them, which gives ThreadSanitizer a pair
            // of accesses to judge.
            for (const auto& flag : actionState.dpiButton) {
                seen += flag.load();
            }
        }
        EXPECT_GE(seen, 0);
    });
    for (int n = 0; n < kApplies; ++n) {
        ApplyTargets targets{device, settings, actionState, applied};
        EXPECT_TRUE(applyProfile(dir.path() / "config.ini", 1 + n % 5, profileNumber(n), targets));
    }
    // Has to come before the joins, because the flag reader has no other way to end. After both
    // joins this thread is the only one left using the lists.
    applying = false;
    executor.join();
    flagReader.join();

    const std::vector<Bytes> reports = record->take();
    // The untouched buffer, so that the first report is checked against something too.
    Bytes previous{7, 0, 0, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> applyCommands;
    std::size_t keyReport = 0;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const Bytes& report = reports[i];
        ASSERT_EQ(report.size(), 8u);
        const auto written = kWrittenBytes.find(report[1]);
        ASSERT_NE(written, kWrittenBytes.end()) << "report " << i;
        for (std::size_t b = 0; b < 8; ++b) {
            // Bit b of the mask stands for byte b. A clear bit means the command leaves that byte
            // alone, so it must equal the byte in the report before, whichever thread sent that
            // one.
            if (!((written->second >> b) & 1)) {
                ASSERT_EQ(report[b], previous[b]) << "report " << i << " byte " << b;
            }
        }
        if (report[1] == 0x15 || report[1] == 0x16) {
            ASSERT_LT(keyReport, expectedKeyReports.size());
            // One thread sends all key events, so their order on the wire is the order in which
            // they were modelled.
            const Bytes& expected = expectedKeyReports[keyReport++];
            for (std::size_t b = 0; b < 8; ++b) {
                // The other bytes may come from a profile report, which the model knows nothing
                // about; the check above has covered them.
                if ((written->second >> b) & 1) {
                    ASSERT_EQ(report[b], expected[b]) << "key report " << keyReport - 1;
                }
            }
        } else {
            applyCommands.push_back(report[1]);
        }
        previous = report;
    }
    EXPECT_EQ(keyReport, expectedKeyReports.size());
    const std::vector<std::uint8_t> oneApply{0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
                                             0x11, 0x09, 0x09, 0x09, 0x09, 0x13, 0x12};
    // Twelve applies of fifteen reports make 180. Key reports may fall between them, but with
    // those filtered out each run of fifteen must be complete and in order.
    ASSERT_EQ(applyCommands.size(), oneApply.size() * kApplies);
    for (int n = 0; n < kApplies; ++n) {
        EXPECT_TRUE(std::equal(oneApply.begin(), oneApply.end(),
                               applyCommands.begin() + n * oneApply.size()))
            << "apply " << n;
    }
}

}  // namespace
}  // namespace mdx
