// `mdx-gmouse run --simulate` serving the session bus service on a private bus, called as a
// script calls it: each method and property, good and bad arguments, and the signals of changes
// made through the service, the mouse's DPI button and a replug.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/resident_process.h"
#include "ini/ini.h"
#include "support/mouse_bus_client.h"
#include "support/patience.h"
#include "support/private_bus.h"
#include "support/report_log.h"
#include "support/session_data.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;

constexpr const char* kExitReport = "0720000000000000";
// The shipped profile 1: button 5 is DPI Up; stages of 1000, 1600, 2400 and 4000 DPI.
constexpr int kDpiUpButton = 5;

class BusService : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(bus_.address().empty()) << "dbus-daemon could not be started";
        test::copyShippedDataFiles(folder_.data());
    }
    void TearDown() override {
        if (resident_ > 0) {
            kill(resident_, SIGTERM);
            EXPECT_EQ(test::ResidentFolder::exitStatus(resident_), 0) << residentErrors();
        }
    }

    // The resident program on the private bus, once it has applied and owns the name.
    void startResident() {
        resident_ =
            folder_.spawn({"run", "--stay", "--simulate", "--report-log",
                           folder_.reportLog().string(), "--data-dir", folder_.data().string()},
                          folder_.residentErrors(), {"DBUS_SESSION_BUS_ADDRESS=" + bus_.address()});
        ASSERT_GT(resident_, 0);
        ASSERT_TRUE(test::waitUntil([&] { return client_.nameOwned(); })) << residentErrors();
        // The start sent the released buttons and keys, then the profile.
        base_ = featureReports().size();
        ASSERT_GE(base_, 15u);
    }
    // The feature reports the mouse took since the service started.
    std::size_t sentSinceStart() const { return featureReports().size() - base_; }
    int sim(const std::string& command) {
        std::vector<std::string> words{"sim"};
        std::istringstream in(command);
        for (std::string word; in >> word;) {
            words.push_back(word);
        }
        return folder_.run(words, folder_.dir() / "sim.err");
    }
    std::vector<std::string> featureReports() const {
        return test::featureReports(folder_.reportLog());
    }
    std::string config() const { return test::readFile(folder_.config()); }
    std::string stored(const std::string& section, const std::string& key) const {
        return ini::readString(folder_.config(), section, key, 16);
    }
    std::string residentErrors() const { return test::readFile(folder_.residentErrors()); }
    // Every property, in a fixed order, as text.
    std::vector<std::string> properties() {
        std::vector<std::string> values;
        for (const char* property :
             {"CurrentProfile", "DpiStage", "Dpi", "Connected", "Language"}) {
            values.push_back(client_.get(property).value_or("(unreadable)"));
        }
        return values;
    }
    bool wrote(const std::vector<ini::Write>& writes) {
        return static_cast<bool>(ini::writeStrings(folder_.config(), writes));
    }

    test::PrivateBus bus_;
    test::ResidentFolder folder_;
    test::MouseBusClient client_{bus_.address()};
    pid_t resident_ = -1;
    std::size_t base_ = 0;
};

using Properties = std::vector<std::string>;

TEST_F(BusService, EachMethodDoesItsWorkAndThePropertiesFollow) {
    startResident();
    EXPECT_EQ(properties(), (Properties{"1", "1", "1000", "true", "en"}));

    // ApplyProfile: the profile button and the apply.
    ASSERT_TRUE(client_.call("ApplyProfile", 3).ok());
    EXPECT_EQ(sentSinceStart(), 15u);
    EXPECT_EQ(stored("Init", "CurConfig"), "3");
    EXPECT_EQ(properties(), (Properties{"3", "2", "1200", "true", "en"}));
    EXPECT_TRUE(client_.waitForChange("CurrentProfile", "3"));

    // SetDpiStage: the current profile's stage, stored and applied.
    ASSERT_TRUE(client_.call("SetDpiStage", 1).ok());
    EXPECT_EQ(sentSinceStart(), 30u);
    EXPECT_EQ(stored("Config3", "DPI_LEVEL"), "0");
    EXPECT_EQ(properties(), (Properties{"3", "1", "800", "true", "en"}));
    EXPECT_TRUE(client_.waitForChange("Dpi", "800"));

    // Reload: another program's edits are read and applied.
    ASSERT_TRUE(wrote({{"Init", "CurConfig", "2"}, {"Init", "VER_SEL", "0"}}));
    ASSERT_TRUE(client_.call("Reload").ok());
    EXPECT_EQ(sentSinceStart(), 45u);
    EXPECT_EQ(stored("Init", "CurConfig"), "2");
    EXPECT_EQ(client_.get("CurrentProfile"), "2");
    EXPECT_EQ(client_.get("Language"), "cn");
    EXPECT_TRUE(client_.waitForChange("Language", "cn"));

    // ShowWindow: run has none; nothing is sent.
    const test::MouseBusClient::Reply shown = client_.call("ShowWindow");
    EXPECT_EQ(shown.errorName, mouse_bus::kErrorNoWindow);
    EXPECT_EQ(sentSinceStart(), 45u);

    // Quit: the reply, then the exit sequence, and the name is free again.
    ASSERT_TRUE(client_.call("Quit").ok());
    EXPECT_EQ(test::ResidentFolder::exitStatus(resident_), 0) << residentErrors();
    resident_ = -1;
    const std::vector<std::string> reports = test::loggedReports(folder_.reportLog());
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), kExitReport);
    EXPECT_FALSE(client_.nameOwned());
}

TEST_F(BusService, BadArgumentsAreRefusedWithNothingWrittenOrSent) {
    ASSERT_TRUE(wrote({{"Config1", "DPI_SET_EN3", "0"}}));
    startResident();
    const std::string configBefore = config();
    const Properties propertiesBefore = properties();
    client_.forgetChanges();

    struct Case {
        std::string method;
        std::optional<std::uint32_t> argument;
        std::string_view error;
        std::string said;
    };
    const Case cases[] = {
        {"ApplyProfile", 0, mouse_bus::kErrorInvalidArgument, "no profile 0"},
        {"ApplyProfile", 6, mouse_bus::kErrorInvalidArgument, "no profile 6"},
        {"SetDpiStage", 0, mouse_bus::kErrorInvalidArgument, "no DPI stage 0"},
        {"SetDpiStage", 5, mouse_bus::kErrorInvalidArgument, "no DPI stage 5"},
        {"SetDpiStage", 4, mouse_bus::kErrorStageOff, "DPI stage 4 is off in profile 1"},
        // The signature is checked by the bus library before the service sees the call.
        {"ApplyProfile", std::nullopt, "org.freedesktop.DBus.Error.InvalidArgs", ""},
        {"NoSuchMethod", std::nullopt, "org.freedesktop.DBus.Error.UnknownMethod", ""},
    };
    for (const Case& c : cases) {
        const test::MouseBusClient::Reply reply = client_.call(c.method, c.argument);
        EXPECT_EQ(reply.errorName, c.error) << c.method << " " << c.argument.value_or(0);
        EXPECT_NE(reply.errorMessage.find(c.said), std::string::npos) << reply.errorMessage;
    }
    EXPECT_EQ(sentSinceStart(), 0u);
    EXPECT_EQ(config(), configBefore);
    EXPECT_EQ(properties(), propertiesBefore);
    EXPECT_TRUE(client_.changes().empty());
}

TEST_F(BusService, TheMousesDpiButtonIsAnnounced) {
    startResident();
    ASSERT_EQ(sim("press " + std::to_string(kDpiUpButton)), 0);
    ASSERT_EQ(sim("release " + std::to_string(kDpiUpButton)), 0);
    ASSERT_TRUE(client_.waitForChange("DpiStage", "2"));
    const test::MouseBusClient::Changes expected{{"DpiStage", "2"}, {"Dpi", "1600"}};
    EXPECT_EQ(client_.changes().back(), expected);
    EXPECT_EQ(stored("Config1", "DPI_LEVEL"), "1");
}

TEST_F(BusService, AReplugIsAnnounced) {
    startResident();
    ASSERT_EQ(sim("unplug"), 0);
    EXPECT_TRUE(client_.waitForChange("Connected", "false"));
    EXPECT_EQ(client_.get("Connected"), "false");
    ASSERT_EQ(sim("plug"), 0);
    EXPECT_TRUE(client_.waitForChange("Connected", "true"));
    EXPECT_TRUE(test::waitUntil([&] { return sentSinceStart() == 15u; }));
}

TEST_F(BusService, WithoutABusRunSaysSoOnceAndServesTheMouse) {
    // No DBUS_SESSION_BUS_ADDRESS, and no bus in the test's runtime folder.
    resident_ = folder_.startResident({"--stay"});
    ASSERT_TRUE(test::waitUntil([&] { return featureReports().size() >= 15u; }));
    ASSERT_EQ(sim("press " + std::to_string(kDpiUpButton)), 0);
    EXPECT_TRUE(test::waitUntil([&] { return stored("Config1", "DPI_LEVEL") == "1"; }));
    const std::string errors = residentErrors();
    const std::string said = "scripts cannot reach this instance";
    const std::size_t first = errors.find(said);
    EXPECT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find(said, first + 1), std::string::npos) << errors;
    EXPECT_FALSE(client_.nameOwned());
}

}  // namespace
}  // namespace mdx
