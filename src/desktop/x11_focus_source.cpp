#include "desktop/x11_focus_source.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "base/unique_fd.h"

namespace mdx {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// WM_CLASS holds up to a few dozen bytes; what lies past this is not read.
constexpr std::uint32_t kWmClassLongs = 256;
// _NET_SUPPORTED lists the window manager's atoms, under a hundred in practice.
constexpr std::uint32_t kSupportedLongs = 4096;

constexpr std::string_view kFailure = "cannot follow the window in front: ";

xcb_atom_t intern(xcb_connection_t* connection, std::string_view name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

Reply<xcb_get_property_reply_t> readProperty(xcb_connection_t* connection, xcb_window_t window,
                                             xcb_atom_t property, xcb_atom_t type,
                                             std::uint32_t longs) {
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, longs), &error));
    // A window that went away answers with an error; that is no property.
    std::free(error);
    return reply;
}

// The values live in the reply: a reply that ends with the expression would leave them dangling.
std::span<const std::uint32_t> cardinals(Reply<xcb_get_property_reply_t>&& reply) = delete;
std::span<const std::uint32_t> cardinals(const Reply<xcb_get_property_reply_t>& reply) {
    if (!reply || reply->format != 32) {
        return {};
    }
    return {static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / 4};
}

// The file name of the program a process runs; empty when the process is gone or not ours to
// see. A program replaced since it started still goes by its name.
std::string executableOf(int pid) {
    char target[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) {
        return {};
    }
    std::string_view path(target, static_cast<std::size_t>(length));
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.ends_with(kDeleted)) {
        path.remove_suffix(kDeleted.size());
    }
    return std::string(path.substr(path.rfind('/') + 1));
}

class X11FocusSource final : public FocusSource {
  public:
    explicit X11FocusSource(std::string display) : display_(std::move(display)) {}
    ~X11FocusSource() override { stop(); }
    X11FocusSource(const X11FocusSource&) = delete;
    X11FocusSource& operator=(const X11FocusSource&) = delete;

    std::string_view name() const override { return "X11 (_NET_ACTIVE_WINDOW)"; }
    Status start(FocusListener listener) override;

  private:
    Status connect();
    void stop();
    void run();
    void readAnnouncement();
    void followActiveWindow();
    void readWatchedWindow();
    void tell(const FocusedApplication& application);

    std::string display_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t activeWindowAtom_ = XCB_ATOM_NONE;
    xcb_atom_t supportedAtom_ = XCB_ATOM_NONE;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
    // Whether a window manager lists _NET_ACTIVE_WINDOW in _NET_SUPPORTED; until one does, what
    // the root's _NET_ACTIVE_WINDOW holds may be a leftover, and nothing is in front.
    bool announced_ = false;
    // The active window, whose property changes this connection receives.
    xcb_window_t watched_ = XCB_WINDOW_NONE;
    std::optional<FocusedApplication> told_;
    UniqueFd stopFd_;
    std::thread thread_;
    FocusListener listener_;
};

Status X11FocusSource::connect() {
    int screenNumber = 0;
    connection_ = xcb_connect(display_.empty() ? nullptr : display_.c_str(), &screenNumber);
    if (xcb_connection_has_error(connection_) != 0) {
        const char* fromEnvironment = std::getenv("DISPLAY");
        const std::string shown = display_.empty() && fromEnvironment != nullptr
                                      ? std::string(fromEnvironment)
                                      : display_;
        return Status::error(std::string(kFailure) +
                             (shown.empty() ? "no X display ($DISPLAY is not set)"
                                            : "no connection to the X display " + shown));
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        return Status::error(std::string(kFailure) + "the X display has no such screen");
    }
    root_ = screens.data->root;
    activeWindowAtom_ = intern(connection_, "_NET_ACTIVE_WINDOW");
    supportedAtom_ = intern(connection_, "_NET_SUPPORTED");
    pidAtom_ = intern(connection_, "_NET_WM_PID");
    // Asked before the first reading, so that no change between the two goes unseen: a window
    // manager that starts later (at login, alongside the program) or replaces this one is
    // followed from its first announcement.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    return {};
}

Status X11FocusSource::start(FocusListener listener) {
    stop();
    if (Status connected = connect(); !connected) {
        stop();
        return connected;
    }
    stopFd_.reset(::eventfd(0, EFD_CLOEXEC));
    if (!stopFd_.valid()) {
        stop();
        return Status::error(std::string(kFailure) + "no event descriptor");
    }
    listener_ = std::move(listener);
    thread_ = std::thread([this] { run(); });
    return {};
}

void X11FocusSource::stop() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(stopFd_.get(), &one, sizeof one);
        thread_.join();
    }
    if (connection_ != nullptr) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
    }
    stopFd_.reset();
    watched_ = XCB_WINDOW_NONE;
    announced_ = false;
    told_.reset();
    listener_ = nullptr;
}

void X11FocusSource::tell(const FocusedApplication& application) {
    if (told_ != application) {
        told_ = application;
        listener_(application);
    }
}

void X11FocusSource::readAnnouncement() {
    const Reply<xcb_get_property_reply_t> supported =
        readProperty(connection_, root_, supportedAtom_, XCB_ATOM_ATOM, kSupportedLongs);
    const std::span<const std::uint32_t> atoms = cardinals(supported);
    announced_ = std::find(atoms.begin(), atoms.end(), activeWindowAtom_) != atoms.end();
}

void X11FocusSource::followActiveWindow() {
    xcb_window_t active = XCB_WINDOW_NONE;
    if (announced_) {
        const Reply<xcb_get_property_reply_t> reply =
            readProperty(connection_, root_, activeWindowAtom_, XCB_ATOM_WINDOW, 1);
        const std::span<const std::uint32_t> value = cardinals(reply);
        active = value.empty() ? xcb_window_t{XCB_WINDOW_NONE} : value[0];
    }
    if (active == root_) {
        active = XCB_WINDOW_NONE;
    }
    if (active != watched_) {
        // A window that went away answers these with an error event, which run() drops.
        const std::uint32_t none = 0;
        const std::uint32_t changes = XCB_EVENT_MASK_PROPERTY_CHANGE;
        if (watched_ != XCB_WINDOW_NONE) {
            xcb_change_window_attributes(connection_, watched_, XCB_CW_EVENT_MASK, &none);
        }
        if (active != XCB_WINDOW_NONE) {
            xcb_change_window_attributes(connection_, active, XCB_CW_EVENT_MASK, &changes);
        }
        watched_ = active;
    }
    readWatchedWindow();
}

// What the window tells now; a window that has no WM_CLASS or _NET_WM_PID yet (one the
// window manager activates while its client still sets it up) is told again when they come.
void X11FocusSource::readWatchedWindow() {
    FocusedApplication application;
    if (watched_ == XCB_WINDOW_NONE) {
        tell(application);
        return;
    }
    // Some clients write WM_CLASS as UTF8_STRING; the bytes read the same.
    const xcb_get_property_cookie_t classCookie = xcb_get_property(
        connection_, 0, watched_, XCB_ATOM_WM_CLASS, XCB_GET_PROPERTY_TYPE_ANY, 0, kWmClassLongs);
    const xcb_get_property_cookie_t pidCookie =
        xcb_get_property(connection_, 0, watched_, pidAtom_, XCB_ATOM_CARDINAL, 0, 1);
    xcb_generic_error_t* error = nullptr;
    const Reply<xcb_get_property_reply_t> wmClass(
        xcb_get_property_reply(connection_, classCookie, &error));
    std::free(std::exchange(error, nullptr));
    const Reply<xcb_get_property_reply_t> pid(
        xcb_get_property_reply(connection_, pidCookie, &error));
    std::free(error);

    if (wmClass && wmClass->format == 8) {
        // The instance, a NUL, the class, a NUL; a client may leave out the last NUL.
        const std::string_view text(
            static_cast<const char*>(xcb_get_property_value(wmClass.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(wmClass.get())));
        const std::size_t end = text.find('\0');
        application.wmInstance = std::string(text.substr(0, end));
        if (end != std::string_view::npos) {
            const std::string_view rest = text.substr(end + 1);
            application.wmClass = std::string(rest.substr(0, rest.find('\0')));
        }
    }
    if (const std::span<const std::uint32_t> value = cardinals(pid);
        !value.empty() && value[0] > 0 && value[0] <= INT32_MAX) {
        application.pid = static_cast<int>(value[0]);
        application.executable = executableOf(application.pid);
    }
    tell(application);
}

void X11FocusSource::run() {
    readAnnouncement();
    followActiveWindow();
    pollfd watched[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0},
                         {stopFd_.get(), POLLIN, 0}};
    for (;;) {
        while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
            if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) {
                continue;
            }
            const auto& change = *reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (change.window == root_ && change.atom == supportedAtom_) {
                readAnnouncement();
                followActiveWindow();
            } else if (change.window == root_ && change.atom == activeWindowAtom_) {
                followActiveWindow();
            } else if (change.window == watched_ &&
                       (change.atom == XCB_ATOM_WM_CLASS || change.atom == pidAtom_)) {
                readWatchedWindow();
            }
        }
        if (xcb_connection_has_error(connection_) != 0) {
            // The display is gone, and with it every window.
            tell({});
            return;
        }
        if (::poll(watched, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        if ((watched[1].revents & POLLIN) != 0) {
            return;
        }
    }
}

}  // namespace

std::unique_ptr<FocusSource> makeX11FocusSource(std::string display) {
    return std::make_unique<X11FocusSource>(std::move(display));
}

}  // namespace mdx
