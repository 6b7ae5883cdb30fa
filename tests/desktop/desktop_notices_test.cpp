// The client of the desktop's notification server on a private bus: a desktop without a
// server or without a bus, a server that starts later, and what `check` asks of the server.

#include "desktop/desktop_notices.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/fake_notification_server.h"
#include "support/patience.h"
#include "support/private_bus.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

using test::FakeNotificationServer;
using test::ReceivedNotice;

// A notice without a server is dropped, not held for one that comes later, and nothing is
// said; a server starting later gets the notices from then on.
TEST(DesktopNotices, WithoutAServerNothingIsSentUntilOneStarts) {
    test::PrivateBus bus;
    testing::internal::CaptureStderr();
    DesktopNotices notices(bus.address());
    notices.show({"before", "", std::nullopt});
    ASSERT_TRUE(test::waitUntil([&] { return notices.dropped() == 1; }));

    FakeNotificationServer server(bus.address());
    ASSERT_TRUE(server.serving()) << server.error();
    // The notices learn of the server from the bus's signal, which may come after a notice.
    EXPECT_TRUE(test::waitUntil([&] {
        notices.show({"after", "", std::nullopt});
        return server.count() > 0;
    }));
    for (const ReceivedNotice& notice : server.notices()) {
        EXPECT_EQ(notice.summary, "after");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(DesktopNotices, WithoutASessionBusNothingHappens) {
    test::TempDir dir;
    const std::string nowhere = "unix:path=" + (dir / "no-bus").string();
    testing::internal::CaptureStderr();
    {
        DesktopNotices notices(nowhere);
        notices.show({"one", "", 50});
        notices.show({"two", "", std::nullopt});
        EXPECT_TRUE(test::waitUntil([&] { return notices.dropped() == 2; }));
    }
    EXPECT_EQ(findNotificationServer(nowhere), std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(DesktopNotices, TheServerIsFoundByItsInformation) {
    test::PrivateBus bus;
    EXPECT_EQ(findNotificationServer(bus.address()), std::nullopt);
    FakeNotificationServer server(bus.address());
    ASSERT_TRUE(server.serving()) << server.error();
    const std::optional<NotificationServer> found = findNotificationServer(bus.address());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "fake-notices");
    EXPECT_EQ(found->vendor, "mdx tests");
    EXPECT_EQ(found->version, "1.2.3");
}

}  // namespace
}  // namespace mdx
