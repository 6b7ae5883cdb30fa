// The command line beside a real `run --stay --simulate` serving the bus on a private bus: an
// edit with --apply reaches the mouse once, through the instance, is announced to the bus, and
// status shows it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "cli/resident_process.h"
#include "support/mouse_bus_client.h"
#include "support/private_bus.h"
#include "support/report_log.h"

namespace mdx {
namespace {

class RunningInstanceRun : public testing::Test {
  protected:
    void TearDown() override {
        if (resident_ > 0) {
            ::kill(resident_, SIGTERM);
            EXPECT_EQ(test::ResidentFolder::exitStatus(resident_), 0)
                << test::readFile(folder_.residentErrors());
        }
    }

    std::string busEnv() const { return "DBUS_SESSION_BUS_ADDRESS=" + bus_.address(); }

    // `status --json` as a script would run it: its exit status and standard output.
    std::pair<int, std::string> status() const {
        const std::filesystem::path out = folder_.dir() / "status.out";
        const std::string command = "env XDG_RUNTIME_DIR='" + folder_.runtime().string() + "' '" +
                                    busEnv() + "' '" MDX_BINARY "' status --json >'" +
                                    out.string() + "' 2>&1";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::readFile(out)};
    }

    test::PrivateBus bus_;
    test::ResidentFolder folder_;
    pid_t resident_ = -1;
};

TEST_F(RunningInstanceRun, SetWithApplyGoesThroughTheInstanceOnce) {
    ASSERT_FALSE(bus_.address().empty());
    resident_ = folder_.spawn({"run", "--simulate", "--stay", "--report-log",
                               folder_.reportLog().string(), "--data-dir", folder_.data().string()},
                              folder_.residentErrors(), {busEnv()});
    ASSERT_TRUE(test::waitUntil([&] { return status().first == 0; }))
        << test::readFile(folder_.residentErrors());
    // The service starts once the start sequence has sent its reports.
    const std::size_t before = test::featureReports(folder_.reportLog()).size();
    ASSERT_GE(before, 15u);

    test::MouseBusClient client(bus_.address());
    ASSERT_TRUE(client.connected());
    const std::filesystem::path errors = folder_.dir() / "set.err";
    const int set = test::ResidentFolder::exitStatus(folder_.spawn(
        {"set", "dpi1=800", "--apply", "--data-dir", folder_.data().string()}, errors, {busEnv()}));
    EXPECT_EQ(set, 0) << test::readFile(errors);
    EXPECT_TRUE(client.waitForChange("Dpi", "800")) << "scripts that listen hear of the change";

    // The instance replies once the mouse has the fifteenth report: one apply, all of it the
    // instance's, since the command sends nothing itself.
    const std::vector<std::string> reports = test::featureReports(folder_.reportLog());
    ASSERT_EQ(reports.size(), before + 15);
    // Stage 1's DPI report: command 0x09 with byte 3's low nibble 8 + stage index 0.
    const auto stageOne = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (reports[i].starts_with("0709") && reports[i][7] == '8') {
                return reports[i];
            }
        }
        return std::string();
    };
    EXPECT_FALSE(stageOne(before, reports.size()).empty());
    EXPECT_NE(stageOne(before, reports.size()), stageOne(0, before));
    const std::pair<int, std::string> shown = status();
    EXPECT_EQ(shown.first, 0);
    EXPECT_EQ(shown.second, R"({"running":true,"currentProfile":1,"dpiStage":1,"dpi":800,)"
                            R"("connected":true,"language":"en"})"
                            "\n");
}

}  // namespace
}  // namespace mdx
