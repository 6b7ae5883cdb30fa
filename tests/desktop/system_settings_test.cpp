/*
 * Checks the conversion between pointer speeds and accelerations, the parsing of acceleration
 * text, the settings kept in a file, and the command runner. The scale tests are pure arithmetic,
 * while the others use a temporary directory and real child processes.
 */
#include "desktop/system_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fake_settings.h"
#include "system/command_runner.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;

TEST(PointerSpeedScale, MapsOneToTwentyOntoMinusOneToOneWithTenAtZero) {
    // The two halves have different steps: nine below ten, so 4 gives -6/9, and ten above it, so
    // 15 gives 5/10. Speeds outside 1 to 20 take the nearest end.
    const std::pair<int, double> table[] = {
        {1, -1.0}, {4, -2.0 / 3}, {10, 0.0},  {11, 0.1}, {15, 0.5},
        {20, 1.0}, {0, -1.0},     {-7, -1.0}, {21, 1.0}, {255, 1.0},
    };
    for (const auto& [speed, acceleration] : table) {
        EXPECT_DOUBLE_EQ(accelerationOfSpeed(speed), acceleration) << "speed " << speed;
    }
    // No speed may drift when it is stored and read back, either as a number or through its text
    // form, where formatting could lose digits.
    for (int speed = kMinPointerSpeed; speed <= kMaxPointerSpeed; ++speed) {
        EXPECT_EQ(speedOfAcceleration(accelerationOfSpeed(speed)), speed);
        EXPECT_EQ(
            speedOfAcceleration(*parseAcceleration(formatAcceleration(accelerationOfSpeed(speed)))),
            speed);
    }
    EXPECT_EQ(speedOfAcceleration(-5.0), 1);
    EXPECT_EQ(speedOfAcceleration(3.0), 20);
    // Not a number falls back to the neutral speed, since clamping or rounding it would give
    // nothing usable.
    EXPECT_EQ(speedOfAcceleration(std::nan("")), 10);
    // A step above ten is 0.1, so 0.04 rounds down to 10 and 0.06 up to 11.
    EXPECT_EQ(speedOfAcceleration(0.04), 10);
    EXPECT_EQ(speedOfAcceleration(0.06), 11);
}

TEST(PointerSpeedScale, ParsesOnlyWholeNumbers) {
    EXPECT_EQ(parseAcceleration("-0.5\n"), -0.5);
    EXPECT_EQ(parseAcceleration("0.25"), 0.25);
    EXPECT_EQ(parseAcceleration("1"), 1.0);
    // A trailing newline is accepted after a number, but not alone, and neither are type prefixes
    // or quotes.
    for (const char* bad : {"", "\n", "abc", "0.5x", "uint32 5", "'0.5'"}) {
        EXPECT_EQ(parseAcceleration(bad), std::nullopt) << bad;
    }
}

TEST(FileSettings, StoresBothValuesAndStartsFromTheUsualDefaults) {
    test::TempDir dir;
    const fs::path file = dir.path() / "desktop.ini";
    auto settings = makeFileSettings(file);
    EXPECT_EQ(settings->pointerSpeed(), 10);
    EXPECT_EQ(settings->wheelScrollLines(), 3);
    ASSERT_TRUE(settings->setPointerSpeed(18));
    ASSERT_TRUE(settings->setWheelScrollLines(1));
    // A fresh object reads the values, which shows that they reached the file and not just the
    // first object's memory.
    EXPECT_EQ(makeFileSettings(file)->pointerSpeed(), 18);
    EXPECT_EQ(makeFileSettings(file)->wheelScrollLines(), 1);
    // The parent directory does not exist, so the write has to report failure.
    EXPECT_FALSE(makeFileSettings(dir.path() / "missing" / "desktop.ini")->setPointerSpeed(4));
}

TEST(ProcessRunner, CapturesOutputWithoutAShellAndStopsAtTheDeadline) {
    ProcessRunner runner(std::chrono::milliseconds(300));
    // A shell would split at the semicolon and run id; here both arguments arrive literally.
    EXPECT_EQ(runner.run({"echo", "a;b", "$(id)"}), "a;b $(id)\n");
    EXPECT_EQ(runner.run({"false"}), std::nullopt);
    EXPECT_EQ(runner.run({"/nonexistent/program"}), std::nullopt);
    EXPECT_EQ(runner.run({}), std::nullopt);
    // A runner that waits past its deadline waits the whole minute; a loaded machine still ends
    // a 300 ms deadline well within half of it.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runner.run({"sleep", "60"}), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

}  // namespace
}  // namespace mdx
