/*
 * Checks the conversion between pointer speeds and accelerations, the choice of a desktop backend,
 * and how the GNOME, KDE and plain file backends store their values. GNOME and KDE get a fake
 * command runner that records each command and returns prepared answers, so their tests can
 * compare exact arguments without a desktop session. KDE and the file backend work on temporary
 * folders. The real process runner is tested last with small system programs.
 */
#include "platform/system_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/command_runner.h"
#include "support/fake_settings.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;
using Argv = std::vector<std::string>;

// Answers gsettings and dbus-send like a session would, and records every command.
class FakeRunner final : public CommandRunner {
  public:
    // Records the command before answering, so failed ones are counted too. A four-part "get"
    // receives getOutput; everything else, dbus-send included, succeeds with empty output or fails
    // according to setSucceeds. The size test comes first and keeps argv[1] from being read in a
    // shorter command.
    std::optional<std::string> run(const Argv& argv) override {
        commands.push_back(argv);
        if (argv.size() == 4 && argv[1] == "get") {
            return getOutput;
        }
        return setSucceeds ? std::optional<std::string>("") : std::nullopt;
    }
    std::vector<Argv> commands;
    std::optional<std::string> getOutput = "0.0\n";
    bool setSucceeds = true;
};

// Reads in binary mode so that line endings reach the comparisons unchanged.
std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(PointerSpeedScale, MapsOneToTwentyOntoMinusOneToOneWithTenAtZero) {
    // The two halves of the scale have different steps: 1 to 10 covers -1 to 0 in ninths, and 10
    // to 20 covers 0 to 1 in tenths. Speed 4 gives (4 - 10) / 9 = -2/3, and 15 gives 5 / 10 = 0.5.
    // Speeds outside 1 to 20 are clamped to the ends.
    const std::pair<int, double> table[] = {
        {1, -1.0}, {4, -2.0 / 3}, {10, 0.0},  {11, 0.1}, {15, 0.5},
        {20, 1.0}, {0, -1.0},     {-7, -1.0}, {21, 1.0}, {255, 1.0},
    };
    for (const auto& [speed, acceleration] : table) {
        EXPECT_DOUBLE_EQ(accelerationOfSpeed(speed), acceleration) << "speed " << speed;
    }
    for (int speed = kMinPointerSpeed; speed <= kMaxPointerSpeed; ++speed) {
        EXPECT_EQ(speedOfAcceleration(accelerationOfSpeed(speed)), speed);
        // The text form has to keep enough digits for ninths such as -5/9 to come back as the same
        // speed.
        EXPECT_EQ(
            speedOfAcceleration(*parseAcceleration(formatAcceleration(accelerationOfSpeed(speed)))),
            speed);
    }
    EXPECT_EQ(speedOfAcceleration(-5.0), 1);
    EXPECT_EQ(speedOfAcceleration(3.0), 20);
    // NaN has no nearest speed and falls back to neutral.
    EXPECT_EQ(speedOfAcceleration(std::nan("")), 10);
    // Accelerations round to the nearest speed: 0.04 is 0.4 of a step and stays at 10, while 0.06
    // is 0.6 of a step and becomes 11.
    EXPECT_EQ(speedOfAcceleration(0.04), 10);
    EXPECT_EQ(speedOfAcceleration(0.06), 11);
}

TEST(PointerSpeedScale, ParsesOnlyWholeNumbers) {
    EXPECT_EQ(parseAcceleration("-0.5\n"), -0.5);
    EXPECT_EQ(parseAcceleration("0.25"), 0.25);
    EXPECT_EQ(parseAcceleration("1"), 1.0);
    // The whole text has to be a number, fractions included. A trailing newline is accepted, but a
    // unit, a type prefix or quotes make it invalid, and so does text without digits.
    for (const char* bad : {"", "\n", "abc", "0.5x", "uint32 5", "'0.5'"}) {
        EXPECT_EQ(parseAcceleration(bad), std::nullopt) << bad;
    }
}

TEST(DesktopChoice, FollowsXdgCurrentDesktop) {
    // The variable is a colon-separated list whose entries are compared whole and without regard
    // to case. "ubuntu:GNOME" matches through its second entry, while "GNOMEISH" matches nothing.
    const std::pair<const char*, std::string_view> table[] = {
        {"GNOME", "gnome"},   {"ubuntu:GNOME", "gnome"}, {"gnome", "gnome"},
        {"KDE", "kde"},       {"X-Cinnamon", "none"},    {"", "none"},
        {"GNOMEISH", "none"}, {"XFCE:KDE", "kde"},
    };
    for (const auto& [desktop, backend] : table) {
        EXPECT_EQ(
            systemSettingsFor(desktop, "/nonexistent", std::make_shared<FakeRunner>())->name(),
            backend)
            << desktop;
    }
    auto none = makeUnsupportedSettings();
    EXPECT_EQ(none->pointerSpeed(), std::nullopt);
    EXPECT_EQ(none->wheelScrollLines(), std::nullopt);
    EXPECT_FALSE(none->setPointerSpeed(10));
}

TEST(GnomeSettings, ReadsAndWritesTheSpeedThroughGsettingsArguments) {
    auto runner = std::make_shared<FakeRunner>();
    auto gnome = makeGnomeSettings(runner);
    runner->getOutput = "-0.5555555555555556\n";
    // -0.5556 is five ninths below neutral, so the speed is 10 - 5 = 5.
    EXPECT_EQ(gnome->pointerSpeed(), 5);
    runner->getOutput = "0.3\n";
    EXPECT_EQ(gnome->pointerSpeed(), 13);
    EXPECT_TRUE(gnome->setPointerSpeed(18));
    EXPECT_TRUE(gnome->setPointerSpeed(1));
    const std::vector<Argv> expected{
        {"gsettings", "get", "org.gnome.desktop.peripherals.mouse", "speed"},
        {"gsettings", "get", "org.gnome.desktop.peripherals.mouse", "speed"},
        {"gsettings", "set", "org.gnome.desktop.peripherals.mouse", "speed", "0.8"},
        {"gsettings", "set", "org.gnome.desktop.peripherals.mouse", "speed", "-1"},
    };
    // Comparing the whole list checks the order and also that no further command was run.
    EXPECT_EQ(runner->commands, expected);
}

TEST(GnomeSettings, FailsWhenGsettingsDoesAndHasNoWheelLines) {
    auto runner = std::make_shared<FakeRunner>();
    auto gnome = makeGnomeSettings(runner);
    runner->getOutput = std::nullopt;
    EXPECT_EQ(gnome->pointerSpeed(), std::nullopt);
    // This time the command succeeds but its output is not a number, which must also end in no
    // value.
    runner->getOutput = "No such schema\n";
    EXPECT_EQ(gnome->pointerSpeed(), std::nullopt);
    runner->setSucceeds = false;
    EXPECT_FALSE(gnome->setPointerSpeed(10));
    const std::size_t commandsBefore = runner->commands.size();
    EXPECT_EQ(gnome->wheelScrollLines(), std::nullopt);
    EXPECT_FALSE(gnome->setWheelScrollLines(3));
    // An unchanged count shows that the wheel lines are turned down without running anything.
    EXPECT_EQ(runner->commands.size(), commandsBefore);
}

TEST(KdeSettings, KeepsTheValuesInKcminputrcAndKdeglobals) {
    test::TempDir dir;
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // settings read it.
    std::ofstream(dir.path() / "kcminputrc") << "[Mouse]\ncursorTheme=breeze_cursors\n\n"
                                                "[Keyboard]\nNumLock=2\n";
    auto runner = std::make_shared<FakeRunner>();
    auto kde = makeKdeSettings(dir.path(), runner);
    EXPECT_EQ(kde->pointerSpeed(), 10);  // nothing stored: KDE's default
    EXPECT_EQ(kde->wheelScrollLines(), 3);
    ASSERT_TRUE(kde->setPointerSpeed(15));
    ASSERT_TRUE(kde->setWheelScrollLines(7));
    EXPECT_EQ(kde->pointerSpeed(), 15);
    EXPECT_EQ(kde->wheelScrollLines(), 7);
    EXPECT_EQ(slurp(dir.path() / "kcminputrc"),
              "[Mouse]\ncursorTheme=breeze_cursors\nXLbInptPointerAcceleration=0.5\r\n\n"
              "[Keyboard]\nNumLock=2\n");
    EXPECT_NE(slurp(dir.path() / "kdeglobals").find("[KDE]"), std::string::npos);
    // Two commands for two writes: the reads before and after them go to the files and run
    // nothing.
    ASSERT_EQ(runner->commands.size(), 2u);
    EXPECT_EQ(runner->commands[0][0], "dbus-send");

    std::ofstream(dir.path() / "kdeglobals") << "[KDE]\nWheelScrollLines=junk\n";
    EXPECT_EQ(kde->wheelScrollLines(), std::nullopt);
}

TEST(FileSettings, StoresBothValuesAndStartsFromTheUsualDefaults) {
    test::TempDir dir;
    const fs::path file = dir.path() / "desktop.ini";
    auto settings = makeFileSettings(file);
    EXPECT_EQ(settings->pointerSpeed(), 10);
    EXPECT_EQ(settings->wheelScrollLines(), 3);
    ASSERT_TRUE(settings->setPointerSpeed(18));
    ASSERT_TRUE(settings->setWheelScrollLines(1));
    // A new object reads each value back, so it must come from the file and not from memory.
    EXPECT_EQ(makeFileSettings(file)->pointerSpeed(), 18);
    EXPECT_EQ(makeFileSettings(file)->wheelScrollLines(), 1);
    // The parent folder does not exist and is not created, so the write reports failure.
    EXPECT_FALSE(makeFileSettings(dir.path() / "missing" / "desktop.ini")->setPointerSpeed(4));
}

TEST(ProcessRunner, CapturesOutputWithoutAShellAndStopsAtTheDeadline) {
    ProcessRunner runner(std::chrono::milliseconds(300));
    // The semicolon and $(id) come back literally, because the arguments go straight to the
    // program. A shell would have split or expanded them.
    EXPECT_EQ(runner.run({"echo", "a;b", "$(id)"}), "a;b $(id)\n");
    // A nonzero exit status, a program that cannot be started and an empty argument list all give
    // no output value.
    EXPECT_EQ(runner.run({"false"}), std::nullopt);
    EXPECT_EQ(runner.run({"/nonexistent/program"}), std::nullopt);
    EXPECT_EQ(runner.run({}), std::nullopt);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runner.run({"sleep", "5"}), std::nullopt);
    // The limit of 3 s leaves a slow machine ample room beyond the 300 ms deadline, yet stays
    // below the 5 s that a full wait for sleep would take.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

}  // namespace
}  // namespace mdx
