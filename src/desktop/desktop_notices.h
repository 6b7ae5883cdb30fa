#pragma once

// Notices on the desktop through the notification server of the user's session bus
// (org.freedesktop.Notifications). The caller may be the mouse's input thread, so show() only
// hands the notice over: a thread of its own talks to the bus, sleeping on the bus and on a
// wake-up descriptor. Quick notices replace one bubble instead of stacking. Without a session
// bus or a notification server nothing is sent and nothing is said.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/unique_fd.h"

namespace mdx {

// The names a notice carries to the server; the desktop file and the icon share the program's
// name.
namespace notice_names {
constexpr std::string_view kService = "org.freedesktop.Notifications";
constexpr std::string_view kObjectPath = "/org/freedesktop/Notifications";
constexpr std::string_view kInterface = "org.freedesktop.Notifications";
constexpr std::string_view kAppName = "mdx-gmouse";
constexpr std::string_view kAppIcon = "mdx-gmouse";
constexpr std::string_view kDesktopEntry = "mdx-gmouse";
// The tag that makes servers which know it replace the bubble of the same tag.
constexpr std::string_view kSynchronousTag = "mdx-gmouse";
// Long enough to read a number, short enough not to linger over a game.
constexpr std::int32_t kExpireMs = 2000;
}  // namespace notice_names

struct Notice {
    std::string summary;
    std::string body;
    std::optional<int> percent;  // drawn by most servers as a bar
};

// Makes a notice on the notices' thread, where reading a file keeps no caller waiting; none:
// nothing to show after all.
using NoticeMaker = std::function<std::optional<Notice>()>;

class DesktopNotices {
  public:
    // busAddress empty: the user's session bus.
    explicit DesktopNotices(std::string busAddress = {});
    ~DesktopNotices();
    DesktopNotices(const DesktopNotices&) = delete;
    DesktopNotices& operator=(const DesktopNotices&) = delete;

    // Returns at once. Notices are sent in order, each after the server answered the one before
    // (whose bubble it replaces); a server that stops answering makes the oldest waiting ones
    // drop out.
    void show(Notice notice);
    // The same for a notice that is made only when its turn comes.
    void show(NoticeMaker make);

    // The notices dropped: no server or no bus was there when their turn came, or more waited
    // than a user can read.
    std::size_t dropped() const { return dropped_; }

  private:
    void serve(const std::string& busAddress);
    void dropBus();

    UniqueFd wake_;
    std::mutex mutex_;  // guards pending_ and gone_
    std::deque<NoticeMaker> pending_;
    std::atomic<bool> stopping_{false};
    bool gone_ = false;  // no bus: notices are dropped at once
    std::atomic<std::size_t> dropped_{0};
    std::thread thread_;
};

// What GetServerInformation answers.
struct NotificationServer {
    std::string name;
    std::string vendor;
    std::string version;
};

// The notification server of the session bus, or none when there is no bus, no server runs
// and none can be started, or it does not answer within a few seconds.
std::optional<NotificationServer> findNotificationServer(const std::string& busAddress = {});

}  // namespace mdx
