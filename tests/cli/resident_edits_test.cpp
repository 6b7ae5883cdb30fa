// Edits by the command line at the same time, with and without a resident `run --stay`: two
// writers change different keys of the current profile while the mouse is unplugged and plugged
// again, or rename different macros of one file. No successful edit is undone (by the other
// writer or by the resident program), and every re-apply sends what config.ini held when the
// mouse came back, never the profile `run` read at its start.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "cli/resident_process.h"
#include "ini/ini.h"
#include "macro/macro_file.h"
#include "macro/macro_slot.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;

// The fire-interval writes go up in steps of 8 ms: the mouse's report names each one (its byte 3
// counts 8 ms steps), so a re-apply shows which edit it sent.
constexpr int kFireSteps = 36;
constexpr int kScrollWrites = 36;

int fireStepOf(const std::string& report) {
    return std::stoi(report.substr(6, 2), nullptr, 16);
}

class ResidentEdits : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ini::writeStrings(folder_.config(), std::vector<ini::Write>{
                                                            {"Init", "CurConfig", "1"},
                                                            {"Init", "VER_SEL", "1"},
                                                            {"Config1", "K0", "1"},
                                                            {"Config1", "DPI_SET_EN0", "1"},
                                                            {"Config1", "FIRE_TIME", "0"},
                                                            {"Config1", "WHEEL_SPEED", "0"},
                                                        }));
    }

    // The fire-interval reports logged so far.
    std::vector<std::string> fireReports() const {
        std::vector<std::string> fire;
        std::ranges::copy_if(folder_.loggedReports(), std::back_inserter(fire),
                             [](const std::string& report) { return report.starts_with("0712"); });
        return fire;
    }
    bool waitForApplies(std::size_t count) const {
        return test::waitUntil([&] { return fireReports().size() >= count; });
    }
    int fireTime() const { return ini::readInt(folder_.config(), "Config1", "FIRE_TIME", 16); }
    int wheelSpeed() const { return ini::readInt(folder_.config(), "Config1", "WHEEL_SPEED", 16); }

    test::ResidentFolder folder_;
};

TEST_F(ResidentEdits, NoEditIsLostAndEveryReapplySendsTheStoredProfile) {
    const pid_t resident = folder_.startResident({"--stay"});
    ASSERT_TRUE(waitForApplies(1)) << test::readFile(folder_.residentErrors());

    // Each writer checks before its next write that its last one is still in the file: only it
    // changes its key, so anything else there is a lost update.
    std::atomic<int> firePublished = 0;  // the last fire step config.ini was seen to hold
    std::atomic<int> fireLost = 0;
    std::atomic<int> scrollLost = 0;
    std::atomic<int> failed = 0;
    std::thread fireWriter([&] {
        for (int step = 1; step <= kFireSteps; ++step) {
            if (fireTime() != (step - 1) * 8) {
                ++fireLost;
            }
            if (folder_.runInData({"set", "fire-interval=" + std::to_string(step * 8)},
                                  folder_.dir() / "fire.err") != 0) {
                ++failed;
            }
            firePublished = step;
        }
    });
    std::thread scrollWriter([&] {
        for (int write = 1; write <= kScrollWrites; ++write) {
            if (wheelSpeed() != (write - 1) % 10) {
                ++scrollLost;
            }
            if (folder_.runInData({"set", "scroll-lines=" + std::to_string(write % 10 + 1)},
                                  folder_.dir() / "scroll.err") != 0) {
                ++failed;
            }
        }
    });

    // Replugs while the writers run, and one after they stopped.
    std::size_t applies = 1;
    const auto replug = [&] {
        const int floor = firePublished;
        EXPECT_EQ(folder_.run({"sim", "unplug"}, folder_.dir() / "sim.err"), 0);
        EXPECT_EQ(folder_.run({"sim", "plug"}, folder_.dir() / "sim.err"), 0);
        ++applies;
        ASSERT_TRUE(waitForApplies(applies)) << test::readFile(folder_.residentErrors());
        EXPECT_GE(fireStepOf(fireReports()[applies - 1]), floor)
            << "re-apply " << applies << " sent an older profile";
    };
    while (firePublished < kFireSteps) {
        replug();
    }
    fireWriter.join();
    scrollWriter.join();
    replug();
    kill(resident, SIGTERM);
    EXPECT_EQ(test::ResidentFolder::exitStatus(resident), 0)
        << test::readFile(folder_.residentErrors());

    EXPECT_EQ(failed, 0) << test::readFile(folder_.dir() / "fire.err")
                         << test::readFile(folder_.dir() / "scroll.err");
    EXPECT_EQ(fireLost, 0);
    EXPECT_EQ(scrollLost, 0);
    EXPECT_EQ(fireTime(), kFireSteps * 8);
    EXPECT_EQ(wheelSpeed(), kScrollWrites % 10);
    EXPECT_EQ(fireStepOf(fireReports().back()), kFireSteps) << "the last re-apply";
    EXPECT_GE(applies, 3u);
}

// Two renamers of different macros of one file: each finds its last name still there.
TEST_F(ResidentEdits, ConcurrentMacroRenamesLoseNone) {
    const fs::path file = folder_.data() / "Macro_EN.dat";
    ASSERT_TRUE(ini::writeString(file, "Macros", "macroNum", "0"));
    const fs::path errors = folder_.dir() / "macros.err";
    ASSERT_EQ(folder_.runInData({"macros", "new", "a0"}, errors), 0) << test::readFile(errors);
    ASSERT_EQ(folder_.runInData({"macros", "new", "b0"}, errors), 0) << test::readFile(errors);
    const auto nameIn = [&](int index) {
        MacroStore store;
        StderrNotifier quiet;
        loadMacroFile(store, file, MacroTable::User, UiLanguage::english(), quiet);
        return utf16ToUtf8(slotName(store.userMacros[index]));
    };
    constexpr int kRenames = 30;
    std::atomic<int> lost = 0;
    std::atomic<int> failed = 0;
    const auto renamer = [&](int number, const std::string& stem) {
        for (int round = 1; round <= kRenames; ++round) {
            if (nameIn(number - 1) != stem + std::to_string(round - 1)) {
                ++lost;
            }
            if (folder_.runInData(
                    {"macros", "rename", std::to_string(number), stem + std::to_string(round)},
                    errors) != 0) {
                ++failed;
            }
        }
    };
    std::thread first(renamer, 1, "a");
    std::thread second(renamer, 2, "b");
    first.join();
    second.join();
    EXPECT_EQ(failed, 0) << test::readFile(errors);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(nameIn(0), "a" + std::to_string(kRenames));
    EXPECT_EQ(nameIn(1), "b" + std::to_string(kRenames));
}

}  // namespace
}  // namespace mdx
