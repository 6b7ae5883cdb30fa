// A re-apply after a replug sends config.ini's current profile as another program left it.
// Memory follows the files, except that the window's unsaved edits stay for its own Save and
// Apply; the mouse's own stage switch is no edit. Only `run` (memory follows) re-reads the
// macros: in the window they belong to its thread.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/sim_control.h"
#include "ini/ini.h"
#include "session/session.h"
#include "source_paths.h"
#include "support/patience.h"
#include "support/report_log.h"
#include "support/session_data.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;

// Fire intervals in 8 ms steps: the fire report's byte 3 names the profile that was sent.
constexpr int kStartFire = 8;
constexpr int kStoredFire = 80;
constexpr int kEditedFire = 160;

std::vector<std::string> fireReports(const fs::path& log) {
    std::vector<std::string> fire;
    for (const std::string& report : test::featureReports(log)) {
        if (report.starts_with("0712")) {
            fire.push_back(report);
        }
    }
    return fire;
}

int macroCountInFile(const fs::path& file) {
    return ini::readInt(file, "Macros", "macroNum", 16);
}

struct ReapplyCase {
    const char* name;
    bool keepsEdits;      // the window
    bool editFire;        // an unsaved edit in memory
    bool switchStage;     // the mouse changed its DPI stage (memory's dpiLevel)
    int memoryFireAfter;  // memory's fireTime after the re-apply
    bool macrosFollow;    // the macro file is read again
};

TEST(ReapplyStored, SendsTheStoredProfileAndMemoryFollowsUnlessEdited) {
    const ReapplyCase cases[] = {
        {"run", false, false, false, kStoredFire, true},
        {"run, memory changed", false, true, true, kStoredFire, true},
        {"window", true, false, false, kStoredFire, false},
        {"window, stage switched", true, false, true, kStoredFire, false},
        {"window, unsaved edit", true, true, false, kEditedFire, false},
    };
    for (const ReapplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::ScopedRuntimeDir runtime(dir / "runtime");
        const fs::path data = dir / "data";
        const fs::path log = dir / "reports.jsonl";
        test::copyShippedDataFiles(data);
        const fs::path config = data / "config.ini";
        ASSERT_TRUE(
            ini::writeStrings(config, std::vector<ini::Write>{
                                          {"Init", "CurConfig", "1"},
                                          {"Init", "VER_SEL", "1"},
                                          {"Config1", "FIRE_TIME", std::to_string(kStartFire)},
                                      }));
        Session session(MouseOptions{true, log},
                        DataPaths(data, fs::path(MDX_SOURCE_DIR) / "res/skins"), test::noRealMouse);
        session.setKeepsEdits(c.keepsEdits);
        session.startWorkers();
        session.loadSettings();
        session.loadMacros();
        session.setStayAlive(true, "unix:path=/nonexistent/bus");
        ASSERT_TRUE(session.openMouse());
        ASSERT_TRUE(session.applyStored());
        const int macrosAtStart = session.macros().userMacroCount;
        ASSERT_GT(macrosAtStart, 1);

        // Another program edits the files; the window edits memory.
        ASSERT_TRUE(ini::writeString(config, "Config1", "FIRE_TIME", std::to_string(kStoredFire)));
        ASSERT_TRUE(ini::writeString(data / "Macro_EN.dat", "Macros", "macroNum", "1"));
        session.profiles().profile().update([&](MouseProfile& p) {
            if (c.editFire) {
                p.fireTime = kEditedFire;
            }
            if (c.switchStage) {
                p.dpiLevel = 1;
            }
        });

        const Result<fs::path> socket = simSocketPath();
        ASSERT_TRUE(socket);
        ASSERT_EQ(sendSimCommand(*socket, "unplug").outcome, SimReply::Outcome::Ok);
        ASSERT_EQ(sendSimCommand(*socket, "plug").outcome, SimReply::Outcome::Ok);
        ASSERT_TRUE(test::waitUntil([&] { return fireReports(log).size() == 2; }));
        session.waitForApplies();

        EXPECT_EQ(fireReports(log).back(), "0712000a00000000") << "the stored profile is sent";
        EXPECT_EQ(ini::readInt(config, "Config1", "FIRE_TIME", 16), kStoredFire)
            << "nothing older is written back";
        EXPECT_EQ(ini::readInt(config, "Config6", "FIRE_TIME", 16), kStoredFire);
        EXPECT_EQ(session.profiles().profile().get().fireTime, c.memoryFireAfter);
        EXPECT_EQ(session.macros().userMacroCount, c.macrosFollow ? 1 : macrosAtStart);
        EXPECT_EQ(macroCountInFile(data / "Macro_EN.dat"), 1);
        session.exitSequence();
    }
}

}  // namespace
}  // namespace mdx
