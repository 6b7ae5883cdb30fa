/*
 * Follows the activated window of a wlroots compositor and tells a listener its app_id whenever
 * that changes. start() connects and binds the toplevel manager on the caller's thread, then a
 * thread of its own sleeps in poll() and dispatches Wayland events. The static callbacks only
 * update the toplevel list and set changed_; tell() later picks the window in front from that
 * list, so the listener is called from the thread's loop and not from inside a callback. The
 * destructor wakes the thread through an eventfd and joins it before closing the connection.
 */
#include "desktop/wlr_focus_source.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <optional>
#include <thread>
#include <utility>

#include "base/unique_fd.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace mdx {
namespace {

constexpr const char* kWlrManagerInterface = "zwlr_foreign_toplevel_manager_v1";
// The newest version whose events are handled here (3 adds the parent event).
constexpr std::uint32_t kWlrManagerVersion = 3;

class WlrFocusSource final : public FocusSource {
  public:
    explicit WlrFocusSource(std::string display) : display_(std::move(display)) {}
    // The thread uses the connection and the toplevels until it returns, so it is joined before
    // disconnect() frees them. Without a successful start() there is no thread, and disconnect()
    // finds nothing to free.
    ~WlrFocusSource() override {
        if (thread_.joinable()) {
            ::eventfd_write(wake_.get(), 1);
            thread_.join();
        }
        disconnect();
    }
    WlrFocusSource(const WlrFocusSource&) = delete;
    WlrFocusSource& operator=(const WlrFocusSource&) = delete;

    std::string_view name() const override { return "wlroots (zwlr_foreign_toplevel_manager_v1)"; }

    Status start(FocusListener listener) override {
        // connection_ stays set after a successful start, even once the thread has ended because
        // the compositor went away, so a source starts once. A failed start goes through
        // disconnect(), which sets it back to null.
        if (connection_ != nullptr) {
            return Status::error("the wlroots focus source is already started");
        }
        if (Status connected = connect(); !connected) {
            disconnect();
            return connected;
        }
        wake_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!wake_.valid()) {
            disconnect();
            return Status::error(std::string("cannot make an eventfd: ") + std::strerror(errno));
        }
        // Stored before the thread exists, since run() calls it without a lock. From the next line
        // on, events are dispatched on that thread alone.
        listener_ = std::move(listener);
        thread_ = std::thread([this] { run(); });
        return {};
    }

  private:
    // What the compositor said of one toplevel; its events change the pending values, which
    // hold from its done event on.
    struct Toplevel {
        // The handle callbacks get the Toplevel as their data, so this is their way back to the
        // source.
        WlrFocusSource* owner = nullptr;
        zwlr_foreign_toplevel_handle_v1* handle = nullptr;
        std::string appId;
        std::string pendingAppId;
        bool activated = false;
        // Each done event copies this to activated, and pendingAppId to appId, so tell() never
        // sees a new app_id with an old state.
        bool pendingActivated = false;
        // The count of activations when this one became activated: with several seats more than
        // one toplevel may be activated, and the latest is in front.
        std::uint64_t activatedAt = 0;
    };

    Status connect() {
        // A null name leaves the choice to libwayland, which looks at WAYLAND_SOCKET and
        // WAYLAND_DISPLAY.
        const char* named = display_.empty() ? nullptr : display_.c_str();
        const char* fromEnvironment = std::getenv("WAYLAND_DISPLAY");
        // Without a name libwayland would try "wayland-0", a display of no session of ours.
        if (named == nullptr && fromEnvironment == nullptr &&
            std::getenv("WAYLAND_SOCKET") == nullptr) {
            return Status::error("no Wayland display: WAYLAND_DISPLAY is not set");
        }
        const std::string shown = named != nullptr             ? display_
                                  : fromEnvironment != nullptr ? fromEnvironment
                                                               : "of WAYLAND_SOCKET";
        connection_ = ::wl_display_connect(named);
        if (connection_ == nullptr) {
            return Status::error("cannot connect to the Wayland display " + shown + ": " +
                                 std::strerror(errno));
        }
        registry_ = ::wl_display_get_registry(connection_);
        ::wl_registry_add_listener(registry_, &kRegistryListener, this);
        // The compositor announces its globals in answer to the registry request; when the
        // roundtrip returns, onGlobal has seen them and managerName_ is filled in if the manager
        // is offered.
        if (::wl_display_roundtrip(connection_) < 0) {
            return Status::error("the Wayland display " + shown + " closed the connection");
        }
        if (managerName_ == 0) {
            return Status::error("the Wayland compositor on " + shown +
                                 " does not offer its list of windows (" + kWlrManagerInterface +
                                 "): not a wlroots compositor");
        }
        // Binding a version above the offered one is a protocol error, and one above 3 could bring
        // events the listener table has no entry for. An offer of 2 binds 2; an offer of 5 binds
        // 3.
        manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(
            ::wl_registry_bind(registry_, managerName_, &zwlr_foreign_toplevel_manager_v1_interface,
                               std::min(managerVersion_, kWlrManagerVersion)));
        ::zwlr_foreign_toplevel_manager_v1_add_listener(manager_, &kManagerListener, this);
        // The compositor lists the toplevels there are as it binds the manager: once this
        // answers, the application in front is known.
        initialSync_ = ::wl_display_sync(connection_);
        ::wl_callback_add_listener(initialSync_, &kSyncListener, this);
        // EAGAIN means that the socket is full, not that it failed; run() flushes the rest.
        if (::wl_display_flush(connection_) < 0 && errno != EAGAIN) {
            return Status::error("the Wayland display " + shown + " closed the connection");
        }
        return {};
    }

    // Frees the proxies before the connection they belong to. Each pointer is tested and then
    // nulled, so this works after a connect() that failed at any step and does nothing when called
    // again.
    void disconnect() {
        for (Toplevel& toplevel : toplevels_) {
            ::zwlr_foreign_toplevel_handle_v1_destroy(toplevel.handle);
        }
        toplevels_.clear();
        if (initialSync_ != nullptr) {
            ::wl_callback_destroy(std::exchange(initialSync_, nullptr));
        }
        if (manager_ != nullptr) {
            ::zwlr_foreign_toplevel_manager_v1_destroy(std::exchange(manager_, nullptr));
        }
        if (registry_ != nullptr) {
            ::wl_registry_destroy(std::exchange(registry_, nullptr));
        }
        if (connection_ != nullptr) {
            ::wl_display_disconnect(std::exchange(connection_, nullptr));
        }
    }

    // Blocks on the display and on the wake-up descriptor; what arrives together is told once.
    void run() {
        pollfd fds[2] = {{::wl_display_get_fd(connection_), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
        for (;;) {
            // prepare_read refuses while events are still queued, so they are dispatched until the
            // queue is empty. Once it succeeds, every way out of this round must call read_events
            // or cancel_read, or the announced read stays open.
            while (::wl_display_prepare_read(connection_) != 0) {
                if (::wl_display_dispatch_pending(connection_) < 0) {
                    lost();
                    return;
                }
            }
            // The queue is empty here, so the events that came together have all been applied. If
            // focus went from A to B to C in one batch, the listener hears of C alone.
            tell();
            const bool flushed = ::wl_display_flush(connection_) >= 0;
            if (!flushed && errno != EAGAIN) {
                ::wl_display_cancel_read(connection_);
                lost();
                return;
            }
            // A full socket takes the rest of the requests once it has room.
            fds[0].events = flushed ? POLLIN : POLLIN | POLLOUT;
            if (::poll(fds, 2, -1) < 0) {
                ::wl_display_cancel_read(connection_);
                // A signal is no failure; the read was cancelled above, so the loop prepares a new
                // one.
                if (errno == EINTR) {
                    continue;
                }
                lost();
                return;
            }
            // Looked at before the display, so a stop is not held up by more events. The listener
            // is not called on this way out.
            if (fds[1].revents != 0) {
                ::wl_display_cancel_read(connection_);
                return;
            }
            // A wake-up for POLLOUT alone also ends in read_events, which finds nothing to read
            // without blocking; the next round then flushes again.
            if (fds[0].revents == 0) {
                ::wl_display_cancel_read(connection_);
            } else if (::wl_display_read_events(connection_) < 0 ||
                       ::wl_display_dispatch_pending(connection_) < 0) {
                lost();
                return;
            }
        }
    }

    // The compositor went away: nothing is in front any more.
    void lost() {
        // A listener that was told nothing yet, or was last told of an empty application, is not
        // called.
        if (told_ && *told_ != FocusedApplication{}) {
            told_ = FocusedApplication{};
            listener_(*told_);
        }
    }

    // Tells the listener of the application in front when it differs from what it was told.
    void tell() {
        // Before the initial sync the list may be half complete, and telling from it could name
        // the wrong window. changed_ is left as it is, so nothing is lost by waiting.
        if (!initialized_ || !changed_) {
            return;
        }
        changed_ = false;
        const Toplevel* front = nullptr;
        // Of two activated toplevels numbered 4 and 7, the one with 7 is in front. With none
        // activated, the empty application is told.
        for (const Toplevel& toplevel : toplevels_) {
            if (toplevel.activated &&
                (front == nullptr || toplevel.activatedAt > front->activatedAt)) {
                front = &toplevel;
            }
        }
        FocusedApplication now;
        if (front != nullptr) {
            now.appId = front->appId;
        }
        // Many changes leave the front as it was, such as a background window closing or a switch
        // between two windows with the same app_id.
        if (told_ && *told_ == now) {
            return;
        }
        told_ = now;
        listener_(now);
    }

    static void onGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface,
                         std::uint32_t version) {
        auto* self = static_cast<WlrFocusSource*>(data);
        if (std::strcmp(interface, kWlrManagerInterface) == 0) {
            self->managerName_ = name;
            self->managerVersion_ = version;
        }
    }
    static void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

    static void onToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                           zwlr_foreign_toplevel_handle_v1* handle) {
        auto* self = static_cast<WlrFocusSource*>(data);
        // The element's address becomes the listener data, so it must not move: a std::list keeps
        // it in place while others come and go.
        Toplevel& toplevel = self->toplevels_.emplace_back();
        toplevel.owner = self;
        toplevel.handle = handle;
        ::zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kHandleListener, &toplevel);
    }
    // The compositor lists no more toplevels; the ones known keep their last state.
    static void onFinished(void*, zwlr_foreign_toplevel_manager_v1*) {}

    static void onInitialSync(void* data, wl_callback* callback, std::uint32_t) {
        auto* self = static_cast<WlrFocusSource*>(data);
        ::wl_callback_destroy(callback);
        // The callback fires once and is destroyed here; the null keeps disconnect() from
        // destroying it a second time.
        self->initialSync_ = nullptr;
        self->initialized_ = true;
        // Forces a first tell() even when the compositor listed no toplevels; told_ is still unset
        // then, so the listener learns that nothing is in front.
        self->changed_ = true;
    }

    static void onAppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
        // Copied into a string, as libwayland's text is valid only during the callback.
        static_cast<Toplevel*>(data)->pendingAppId = appId;
    }
    static void onState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
        const auto* first = static_cast<const std::uint32_t*>(states->data);
        // The array's size is in bytes: 8 bytes are 2 states. Each event carries the full set, so
        // a missing activated state means that the window lost it.
        const auto* last = first + states->size / sizeof(std::uint32_t);
        static_cast<Toplevel*>(data)->pendingActivated =
            std::find(first, last, ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) != last;
    }
    static void onDone(void* data, zwlr_foreign_toplevel_handle_v1*) {
        auto* toplevel = static_cast<Toplevel*>(data);
        WlrFocusSource& self = *toplevel->owner;
        // Numbered only on the change to activated. A done event for something else, such as a new
        // title, keeps the old number and does not move the window ahead of one activated later.
        if (toplevel->pendingActivated && !toplevel->activated) {
            toplevel->activatedAt = ++self.activations_;
        }
        toplevel->activated = toplevel->pendingActivated;
        toplevel->appId = toplevel->pendingAppId;
        self.changed_ = true;
    }
    static void onClosed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
        auto* toplevel = static_cast<Toplevel*>(data);
        // The owner is fetched first, because remove_if frees the Toplevel. The comparison is by
        // address, as two windows may have equal contents.
        WlrFocusSource& self = *toplevel->owner;
        ::zwlr_foreign_toplevel_handle_v1_destroy(handle);
        self.toplevels_.remove_if([toplevel](const Toplevel& t) { return &t == toplevel; });
        self.changed_ = true;
    }
    static void onTitle(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
    static void onOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void onParent(void*, zwlr_foreign_toplevel_handle_v1*,
                         zwlr_foreign_toplevel_handle_v1*) {}

    static constexpr wl_registry_listener kRegistryListener{onGlobal, onGlobalRemove};
    static constexpr zwlr_foreign_toplevel_manager_v1_listener kManagerListener{onToplevel,
                                                                                onFinished};
    static constexpr wl_callback_listener kSyncListener{onInitialSync};
    // The entries stand in the protocol's event order: title, app_id, output enter, output leave,
    // state, done, closed, parent. onOutput serves both output events.
    static constexpr zwlr_foreign_toplevel_handle_v1_listener kHandleListener{
        onTitle, onAppId, onOutput, onOutput, onState, onDone, onClosed, onParent};

    std::string display_;
    FocusListener listener_;
    wl_display* connection_ = nullptr;
    wl_registry* registry_ = nullptr;
    // Zero until onGlobal sees the manager; connect() takes zero as not offered.
    std::uint32_t managerName_ = 0;
    std::uint32_t managerVersion_ = 0;
    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    wl_callback* initialSync_ = nullptr;
    // The following belong to the thread once it runs.
    std::list<Toplevel> toplevels_;
    // Goes up by one per activation, so the first gets 1 and a higher number is more recent.
    std::uint64_t activations_ = 0;
    bool initialized_ = false;
    // Set by the callbacks and cleared by tell(), which skips the search of the list while it is
    // false.
    bool changed_ = false;
    // What the listener last heard; unset until the first call, which differs from having been
    // told of an empty application.
    std::optional<FocusedApplication> told_;
    UniqueFd wake_;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<FocusSource> makeWlrFocusSource(std::string display) {
    return std::make_unique<WlrFocusSource>(std::move(display));
}

}  // namespace mdx
