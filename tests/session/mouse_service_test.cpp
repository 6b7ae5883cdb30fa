// The session bus service against a host that records its calls, on a private bus.

#include "session/mouse_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/mouse_bus_client.h"
#include "support/private_bus.h"

namespace mdx {
namespace {

// Records each call (on the service's thread); ApplyProfile publishes the new profile from
// within the call, as an instance's apply does through its state listeners.
class RecordingHost final : public ResidentHost {
  public:
    // Runs on the service's thread and calls publish before it returns, so the new profile is
    // announced while the caller still waits for its reply. Unlike the other calls it does not use
    // record, because lock_ must stay held from noting the call until the reply is copied.
    ServiceReply applyProfile(int profile) override {
        std::lock_guard guard(lock_);
        calls_.push_back("ApplyProfile " + std::to_string(profile));
        // Null until publishTo has run, as for a host whose service never started; the call is
        // then only recorded.
        if (service_ != nullptr) {
            // A copy, so published_ keeps the state given to publishTo. ApplyProfile 1 followed by
            // ApplyProfile 5 publishes profile 5 with the original stage 3 and 1600 DPI.
            ResidentState state = published_;
            state.currentProfile = profile;
            // lock_ is held here and is not recursive, so publish must not call back into this
            // host on the same thread; that would deadlock.
            service_->publish(state);
        }
        return reply_;
    }
    ServiceReply setDpiStage(int stage) override {
        return record("SetDpiStage " + std::to_string(stage));
    }
    ServiceReply reload() override { return record("Reload"); }
    ServiceReply showWindow() override { return record("ShowWindow"); }
    ServiceReply quit() override { return record("Quit"); }

    // Comes after MouseService::start, which itself needs the host, so the two cannot be linked in
    // one step.
    void publishTo(MouseService* service, const ResidentState& state) {
        std::lock_guard guard(lock_);
        service_ = service;
        published_ = state;
    }
    // The reply stays in force for every later call until it is replaced. Without it reply_ is
    // empty, which the caller sees as success.
    void answer(ServiceReply reply) {
        std::lock_guard guard(lock_);
        reply_ = std::move(reply);
    }
    // Empties the list as it returns it, so each case of a loop compares only the calls it made
    // itself.
    std::vector<std::string> takeCalls() {
        std::lock_guard guard(lock_);
        return std::exchange(calls_, {});
    }

  private:
    ServiceReply record(const std::string& call) {
        std::lock_guard guard(lock_);
        calls_.push_back(call);
        return reply_;
    }

    // Guards all the fields below: the service's thread writes them during a call while the test's
    // thread reads and sets them.
    std::mutex lock_;
    std::vector<std::string> calls_;
    ServiceReply reply_;
    // Not owned; the fixture's unique_ptr owns the service.
    MouseService* service_ = nullptr;
    ResidentState published_;
};

class MouseServiceTest : public ::testing::Test {
  protected:
    // The numbers 2, 3 and 1600 all differ, so a property wired to the wrong field shows up in the
    // first test.
    void SetUp() override {
        initial_.currentProfile = 2;
        initial_.dpiStage = 3;
        initial_.dpi = 1600;
        initial_.connected = true;
        initial_.language = UiLanguage::chinese();
        Result<std::unique_ptr<MouseService>> started =
            MouseService::start(host_, initial_, bus_.address());
        ASSERT_TRUE(started) << started.message();
        service_ = std::move(started).value();
        host_.publishTo(service_.get(), initial_);
        ASSERT_TRUE(client_.connected());
    }

    // Declared first because client_ takes its address, and destroyed last. The service is
    // declared after the host it calls, so it is gone before the host is.
    test::PrivateBus bus_;
    RecordingHost host_;
    ResidentState initial_;
    std::unique_ptr<MouseService> service_;
    test::MouseBusClient client_{bus_.address()};
};

TEST_F(MouseServiceTest, PropertiesShowTheStateItStartedWith) {
    EXPECT_EQ(client_.get("CurrentProfile"), "2");
    EXPECT_EQ(client_.get("DpiStage"), "3");
    EXPECT_EQ(client_.get("Dpi"), "1600");
    EXPECT_EQ(client_.get("Connected"), "true");
    EXPECT_EQ(client_.get("Language"), "cn");
}

// Looks for each fragment on its own, so other interfaces in the XML do no harm, but the
// attributes must be written in exactly this order. In D-Bus signatures u is an unsigned 32-bit
// number, b a boolean and s a string.
TEST_F(MouseServiceTest, IntrospectionShowsTheInterface) {
    const std::string xml = client_.introspect();
    for (const char* part : {
             R"(<interface name="org.mdxgmouse.Mouse1">)",
             R"(<method name="ApplyProfile">)",
             R"(<arg type="u" name="profile" direction="in"/>)",
             R"(<method name="SetDpiStage">)",
             R"(<arg type="u" name="stage" direction="in"/>)",
             R"(<method name="Reload">)",
             R"(<method name="ShowWindow">)",
             R"(<method name="Quit">)",
             R"(<property name="CurrentProfile" type="u" access="read">)",
             R"(<property name="DpiStage" type="u" access="read">)",
             R"(<property name="Dpi" type="u" access="read">)",
             R"(<property name="Connected" type="b" access="read">)",
             R"(<property name="Language" type="s" access="read">)",
         }) {
        EXPECT_NE(xml.find(part), std::string::npos) << part << " in\n" << xml;
    }
}

// Takes both ends of each range, profiles 1 to 5 and stages 1 to 4, and checks that one bus call
// makes exactly one host call.
TEST_F(MouseServiceTest, MethodsInRangeReachTheHost) {
    struct Case {
        std::string method;
        // Left empty for the methods that take no argument.
        std::optional<std::uint32_t> argument;
        std::string recorded;
    };
    const Case cases[] = {
        {"ApplyProfile", 1, "ApplyProfile 1"},
        {"ApplyProfile", 5, "ApplyProfile 5"},
        {"SetDpiStage", 1, "SetDpiStage 1"},
        {"SetDpiStage", 4, "SetDpiStage 4"},
        {"Reload", {}, "Reload"},
        {"ShowWindow", {}, "ShowWindow"},
        {"Quit", {}, "Quit"},
    };
    for (const Case& c : cases) {
        const test::MouseBusClient::Reply reply = client_.call(c.method, c.argument);
        EXPECT_TRUE(reply.ok()) << c.method << ": " << reply.errorName << " " << reply.errorMessage;
        EXPECT_EQ(host_.takeCalls(), std::vector<std::string>{c.recorded}) << c.method;
    }
}

// Tries the values just outside each range, and the largest 32-bit number. As a signed int that
// one would be -1, so the expected text also shows that it is reported unsigned.
TEST_F(MouseServiceTest, OutOfRangeArgumentsAreRefusedBeforeTheHost) {
    struct Case {
        std::string method;
        std::uint32_t argument;
        std::string said;
    };
    const Case cases[] = {
        {"ApplyProfile", 0, "no profile 0"},
        {"ApplyProfile", 6, "no profile 6"},
        {"ApplyProfile", 4294967295u, "no profile 4294967295"},
        {"SetDpiStage", 0, "no DPI stage 0"},
        {"SetDpiStage", 5, "no DPI stage 5"},
    };
    for (const Case& c : cases) {
        const test::MouseBusClient::Reply reply = client_.call(c.method, c.argument);
        EXPECT_EQ(reply.errorName, mouse_bus::kErrorInvalidArgument) << c.method << c.argument;
        EXPECT_NE(reply.errorMessage.find(c.said), std::string::npos) << reply.errorMessage;
    }
    // One check after the loop covers all the cases, as nothing has emptied the list in between.
    EXPECT_TRUE(host_.takeCalls().empty());
}

// Stage 4 is within the range, so the call reaches the host, and the host's error name and text
// must arrive unchanged.
TEST_F(MouseServiceTest, TheHostsRefusalIsTheCallersError) {
    host_.answer(ServiceError{mouse_bus::kErrorStageOff, "stage 4 is off in profile 2"});
    const test::MouseBusClient::Reply reply = client_.call("SetDpiStage", 4);
    EXPECT_EQ(reply.errorName, mouse_bus::kErrorStageOff);
    EXPECT_EQ(reply.errorMessage, "stage 4 is off in profile 2");
}

// The profile goes from 2 to 4, a real change, so the publish inside the host's call has something
// to announce. Reply and signal must both arrive.
TEST_F(MouseServiceTest, ACallThatPublishesBothRepliesAndAnnounces) {
    EXPECT_TRUE(client_.call("ApplyProfile", 4).ok());
    EXPECT_TRUE(client_.waitForChange("CurrentProfile", "4"));
    EXPECT_EQ(client_.get("CurrentProfile"), "4");
}

// Compares whole change sets, so a signal that also named an unchanged property, such as
// CurrentProfile, would fail.
TEST_F(MouseServiceTest, OneSignalNamesExactlyWhatChanged) {
    ResidentState state = initial_;
    state.dpiStage = 1;
    state.dpi = 800;
    service_->publish(state);
    ASSERT_TRUE(client_.waitForChange("Dpi", "800"));
    const test::MouseBusClient::Changes expected{{"DpiStage", "1"}, {"Dpi", "800"}};
    EXPECT_EQ(client_.changes().back(), expected);

    // The state carries on from the first publish, so the second signal must hold only the two
    // fields changed since then, without repeating the DPI.
    client_.forgetChanges();
    state.connected = false;
    state.language = UiLanguage::english();
    service_->publish(state);
    ASSERT_TRUE(client_.waitForChange("Connected", "false"));
    const test::MouseBusClient::Changes second{{"Connected", "false"}, {"Language", "en"}};
    EXPECT_EQ(client_.changes().back(), second);
}

// Four publishes, two of them without a change, must give two signals. Waiting for the last change
// first makes the count meaningful, since an unwanted signal would have been sent before it.
TEST_F(MouseServiceTest, PublishingTheSameStateAnnouncesNothing) {
    ResidentState state = initial_;
    service_->publish(state);
    state.dpi = 3200;
    service_->publish(state);
    ASSERT_TRUE(client_.waitForChange("Dpi", "3200"));
    // The same state again, then a change: only the change is heard after the first.
    service_->publish(state);
    state.connected = false;
    service_->publish(state);
    ASSERT_TRUE(client_.waitForChange("Connected", "false"));
    ASSERT_EQ(client_.changes().size(), 2u);
}

// Both services use the same private bus, where a name has one owner, so the second start must
// fail with a message instead of taking the name over.
TEST_F(MouseServiceTest, ASecondInstanceIsToldTheNameIsTaken) {
    RecordingHost other;
    Result<std::unique_ptr<MouseService>> second =
        MouseService::start(other, initial_, bus_.address());
    ASSERT_FALSE(second);
    EXPECT_NE(second.message().find("owns org.mdxgmouse.Mouse1"), std::string::npos)
        << second.message();
    // The first still serves.
    EXPECT_EQ(client_.get("CurrentProfile"), "2");
}

// Asks right after the reset without waiting, so the destructor has to release the name before it
// returns.
TEST_F(MouseServiceTest, TheNameIsGivenUpWithTheService) {
    ASSERT_TRUE(client_.nameOwned());
    service_.reset();
    EXPECT_FALSE(client_.nameOwned());
}

// Needs no fixture, as the socket path leads nowhere and start must return an error rather than a
// service.
TEST(MouseServiceWithoutBus, SaysThereIsNoBus) {
    RecordingHost host;
    Result<std::unique_ptr<MouseService>> started =
        MouseService::start(host, {}, "unix:path=/nonexistent/bus");
    ASSERT_FALSE(started);
    EXPECT_NE(started.message().find("no session bus"), std::string::npos) << started.message();
}

}  // namespace
}  // namespace mdx
