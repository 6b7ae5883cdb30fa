// Real-time scheduling: the RealtimeKit request against a fake service on a private bus, the
// direct fallback, and the choice made once for every thread.

#include "system/realtime_scheduling.h"
#include "support/private_bus.h"
#include "support/scoped_env.h"
#include "support/served_bus.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ini/ini_test_files.h"

namespace mdx {
namespace {

using test::ScopedEnv;

// The RealtimeKit service as far as the program uses it: two properties and MakeThreadRealtime,
// which records what it was asked and what RLIMIT_RTTIME the caller had set.
class FakeRealtimeKit {
  public:
    // The callback registers the object with this as user data, which is how the static handlers
    // find their way back to the fake.
    FakeRealtimeKit(const std::string& address, bool refuse)
        : refuse_(refuse), bus_(address, "org.freedesktop.RealtimeKit1", [this](sd_bus* bus) {
              return sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/RealtimeKit1",
                                              "org.freedesktop.RealtimeKit1", kVtable, this);
          }) {}

    bool serving() const { return bus_.serving(); }
    const std::string& error() const { return bus_.error(); }

    // The limits the fake publishes through property(). The tests compare the recorded request
    // with these same constants.
    static constexpr std::int32_t kMaxPriority = 5;
    static constexpr std::int64_t kMaxTimeUs = 50'000;
    // Atomic, so the handler can write these and the test can read them without a lock.
    std::atomic<std::uint64_t> thread{0};
    std::atomic<std::uint32_t> priority{0};
    // Starts at a value that cannot be taken for the expected 50000, so a request that never
    // arrived fails the comparison.
    std::atomic<std::int64_t> callerLimitUs{-1};

  private:
    // Static because sd-bus calls a plain C function; self is the pointer given at registration.
    static int makeThreadRealtime(sd_bus_message* message, void* self, sd_bus_error* error) {
        auto& kit = *static_cast<FakeRealtimeKit*>(self);
        std::uint64_t thread = 0;
        std::uint32_t priority = 0;
        // The signature "tu" stands for a 64-bit and a 32-bit unsigned number. The variables must
        // have these widths, as sd-bus writes through the pointers without knowing their types.
        sd_bus_message_read(message, "tu", &thread, &priority);
        kit.thread = thread;
        kit.priority = priority;
        rlimit limit{};
        ::getrlimit(RLIMIT_RTTIME, &limit);  // the test runs the caller in this process
        // Records the hard limit, not the soft one.
        kit.callerLimitUs = static_cast<std::int64_t>(limit.rlim_max);
        // The request is recorded before this point, so a refused one leaves its values too. The
        // call returns a negative number, which makes sd-bus send the error back as the reply.
        if (kit.refuse_) {
            return sd_bus_error_set(error, "org.freedesktop.DBus.Error.AccessDenied",
                                    "operation not permitted");
        }
        return sd_bus_reply_method_return(message, nullptr);
    }
    // Serves both properties and tells them apart by name. The value's type must match both the
    // format letter here and the signature in kVtable: "i" takes 32 bits and "x" takes 64.
    static int property(sd_bus*, const char*, const char*, const char* name, sd_bus_message* reply,
                        void*, sd_bus_error*) {
        if (std::string_view(name) == "MaxRealtimePriority") {
            return sd_bus_message_append(reply, "i", kMaxPriority);
        }
        return sd_bus_message_append(reply, "x", kMaxTimeUs);
    }

    static constexpr sd_bus_vtable kVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("MakeThreadRealtime", "tu", "", makeThreadRealtime, 0),
        SD_BUS_PROPERTY("MaxRealtimePriority", "i", property, 0, 0),
        SD_BUS_PROPERTY("RTTimeUSecMax", "x", property, 0, 0),
        SD_BUS_VTABLE_END,
    };

    const bool refuse_;
    test::ServedBus bus_;  // last: serving ends before what it records goes
};

// Runs request on a thread of its own (real-time is per thread) and returns its result and tid.
template <class Request>
std::pair<Status, pid_t> onOwnThread(Request request) {
    Status status;
    pid_t tid = 0;
    // The temporary thread is joined in the same statement, so the captured locals outlive it and
    // are complete when they are returned.
    std::thread([&] {
        // The kernel's thread id, the number a scheduling request names, and not the pthread
        // handle.
        tid = ::gettid();
        status = request();
    }).join();
    return {status, tid};
}

class RealtimeKitTest : public testing::Test {
  protected:
    // A skip in SetUp also keeps the test body from running. The lookup goes through system()
    // because "command -v" is built into the shell.
    void SetUp() override {
        if (::system("command -v dbus-daemon >/dev/null") != 0) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
    }
};

TEST_F(RealtimeKitTest, AsksForTheCallingThreadWithinTheServicesLimits) {
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    FakeRealtimeKit kit(bus.address(), /*refuse=*/false);
    ASSERT_TRUE(kit.serving()) << kit.error();
    // Points sd-bus's system bus at the private one. It is declared after the bus, so the variable
    // is restored before the bus goes away.
    ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", bus.address());

    const auto [status, tid] = onOwnThread([] { return requestRealtimeKit(kRealtimePriority); });
    EXPECT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(kit.thread, static_cast<std::uint64_t>(tid));
    // The expected priority is the 5 published by the fake, not kRealtimePriority itself.
    EXPECT_EQ(kit.priority, static_cast<std::uint32_t>(FakeRealtimeKit::kMaxPriority));
    EXPECT_EQ(kit.callerLimitUs, FakeRealtimeKit::kMaxTimeUs)
        << "RLIMIT_RTTIME is set to the service's maximum before asking";
}

TEST_F(RealtimeKitTest, ARefusalOrNoServiceIsAnErrorNamingTheReason) {
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
    {
        // The block ends the fake's life while the bus stays up. The second request therefore
        // meets a working bus on which nobody owns the service name.
        FakeRealtimeKit kit(bus.address(), /*refuse=*/true);
        ASSERT_TRUE(kit.serving()) << kit.error();
        const Status refused =
            onOwnThread([] { return requestRealtimeKit(kRealtimePriority); }).first;
        // The service's own text has to survive into the status, not just the fact of a failure.
        EXPECT_NE(refused.message().find("operation not permitted"), std::string::npos)
            << refused.message();
    }
    const Status absent = onOwnThread([] { return requestRealtimeKit(kRealtimePriority); }).first;
    EXPECT_FALSE(absent.ok());
    // Position 0 means that the message begins with this prefix.
    EXPECT_EQ(absent.message().find("RealtimeKit: "), 0u) << absent.message();
}

// A fake that cannot serve says which call failed and why, so that a failing test names it.
TEST_F(RealtimeKitTest, AFakeThatCannotServeSaysWhichCallFailed) {
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    // Stays alive to the end of the test and holds the name, so the second fake's claim to it
    // fails with EEXIST.
    const FakeRealtimeKit first(bus.address(), /*refuse=*/false);
    ASSERT_TRUE(first.serving()) << first.error();
    const FakeRealtimeKit second(bus.address(), /*refuse=*/false);
    EXPECT_FALSE(second.serving());
    EXPECT_EQ(second.error(), "sd_bus_request_name(org.freedesktop.RealtimeKit1): " +
                                  std::string(std::strerror(EEXIST)));

    const test::TempDir folder;
    // A socket path in a fresh folder where nothing was created, so connecting fails with ENOENT.
    const std::string nowhere = "unix:path=" + (folder / "none").string();
    const FakeRealtimeKit unreachable(nowhere, /*refuse=*/false);
    EXPECT_FALSE(unreachable.serving());
    EXPECT_EQ(unreachable.error(),
              "sd_bus_start(" + nowhere + "): " + std::string(std::strerror(ENOENT)));
}

TEST(RealtimeScheduling, FallsBackToTheDirectWayAndProgramsStartedFromTheThreadRunNormally) {
    test::TempDir folder;
    // The system bus address leads nowhere, which rules out RealtimeKit even on a machine that
    // runs it and leaves the direct way.
    ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (folder / "none").string());
    std::vector<std::string> logged;
    RealtimeScheduling scheduling([&](std::string_view text) { logged.emplace_back(text); });
    // Root may set a real-time policy itself. For other users the test expects normal scheduling
    // and one logged line.
    const bool mayDoItDirectly = ::geteuid() == 0;

    std::vector<SchedulingClass> granted(3);
    std::vector<int> policy(3);
    // No policy has this value, so an inner thread that did not run would be noticed.
    int childPolicy = -1;
    // The threads run one after another, each joined before the next starts, so the vectors need
    // no lock. They share one scheduling object, which is what lets the last check count its
    // messages.
    for (int i = 0; i < 3; ++i) {
        std::thread([&, i] {
            granted[i] = scheduling.makeCurrentThreadRealtime();
            policy[i] = ::sched_getscheduler(0);
            if (i == 0) {
                // Started from inside the thread, after the grant, because a new thread takes its
                // policy from the one that creates it.
                std::thread([&] { childPolicy = ::sched_getscheduler(0); }).join();
            }
        }).join();
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        if (mayDoItDirectly) {
            EXPECT_EQ(granted[i], SchedulingClass::Direct);
            // sched_getscheduler reports the reset flag together with the policy, so comparing
            // with SCHED_RR alone would fail. The flag is what brings the inner thread back to
            // SCHED_OTHER.
            EXPECT_EQ(policy[i], SCHED_RR | SCHED_RESET_ON_FORK);
        } else {
            EXPECT_EQ(granted[i], SchedulingClass::Normal);
            EXPECT_EQ(policy[i], SCHED_OTHER);
        }
    }
    EXPECT_EQ(childPolicy, SCHED_OTHER);
    // Three refused threads leave one line between them, and three granted ones leave none.
    EXPECT_EQ(logged.size(), mayDoItDirectly ? 0u : 1u) << "a refusal is said once";
}

}  // namespace
}  // namespace mdx
