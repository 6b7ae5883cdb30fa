// The X11 focus source on a private Xvfb: against windows of the test's own, with the test in
// the window manager's place setting _NET_SUPPORTED and _NET_ACTIVE_WINDOW, and against real
// clients under openbox with the focus moved by xdotool.
#include "desktop/x11_focus_source.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/patience.h"
#include "support/scoped_env.h"
#include "support/x11_client.h"
#include "support/xvfb_server.h"
#include "system/command_runner.h"

namespace mdx {
namespace {

using namespace std::chrono_literals;

// Readable in a failure's message.
std::string shown(const FocusedApplication& application) {
    return "instance '" + application.wmInstance + "' class '" + application.wmClass +
           "' app_id '" + application.appId + "' pid " + std::to_string(application.pid) +
           " executable '" + application.executable + "'";
}

// What the listener was told, in order; read from the test's thread.
class Told {
  public:
    FocusListener listener() {
        return [this](const FocusedApplication& application) {
            const std::lock_guard lock(mutex_);
            told_.push_back(application);
        };
    }
    std::vector<FocusedApplication> all() const {
        const std::lock_guard lock(mutex_);
        return told_;
    }
    // Waits for the count-th, shown as text.
    std::string at(std::size_t count) const {
        if (!test::waitUntil([&] { return all().size() >= count; })) {
            return "nothing told";
        }
        return shown(all()[count - 1]);
    }

  private:
    mutable std::mutex mutex_;
    std::vector<FocusedApplication> told_;
};

std::string application(std::string instance, std::string wmClass, int pid = 0,
                        std::string executable = {}) {
    FocusedApplication result;
    result.wmInstance = std::move(instance);
    result.wmClass = std::move(wmClass);
    result.pid = pid;
    result.executable = std::move(executable);
    return shown(result);
}

const std::string kNothing = shown({});

std::string ownExecutable() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string text(path, length > 0 ? static_cast<std::size_t>(length) : 0);
    return text.substr(text.rfind('/') + 1);
}

// The test in the window manager's place: its own windows, their properties and the root's.
class FakeWindowManager {
  public:
    explicit FakeWindowManager(const std::string& display)
        : connection_(xcb_connect(display.c_str(), nullptr)) {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    }
    ~FakeWindowManager() { xcb_disconnect(connection_); }
    FakeWindowManager(const FakeWindowManager&) = delete;
    FakeWindowManager& operator=(const FakeWindowManager&) = delete;

    xcb_atom_t atom(const std::string& name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                connection_,
                xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()),
                                name.c_str()),
                nullptr),
            &std::free);
        return reply->atom;
    }
    void announce(const std::vector<std::string>& supported) {
        std::vector<xcb_atom_t> atoms;
        for (const std::string& name : supported) {
            atoms.push_back(atom(name));
        }
        set(screen_->root, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, atoms.data(), atoms.size());
    }
    // As a window manager leaving.
    void withdraw() {
        xcb_delete_property(connection_, screen_->root, atom("_NET_SUPPORTED"));
        sync();
    }
    // An unmapped window, as one the window manager activates while its client sets it up.
    xcb_window_t window() {
        const xcb_window_t id = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id, screen_->root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
        sync();
        return id;
    }
    // WM_CLASS as the bytes a client writes: instance, NUL, class, NUL.
    void setClass(xcb_window_t window, const std::string& bytes,
                  const std::string& type = "STRING") {
        set(window, XCB_ATOM_WM_CLASS, atom(type), 8, bytes.data(), bytes.size());
    }
    void setPid(xcb_window_t window, std::uint32_t pid) {
        set(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, &pid, 1);
    }
    void activate(xcb_window_t window) {
        set(screen_->root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, &window, 1);
    }

    xcb_window_t root() const { return screen_->root; }

  private:
    void set(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint8_t format,
             const void* data, std::size_t count) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, property, type, format,
                            static_cast<std::uint32_t>(count), data);
        sync();
    }
    void sync() {
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    xcb_connection_t* connection_;
    xcb_screen_t* screen_;
};

class X11FocusSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        xvfb_ = std::make_unique<test::XvfbServer>();
        if (xvfb_->display().empty()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        wm_ = std::make_unique<FakeWindowManager>(xvfb_->display());
    }
    void TearDown() override {
        source_.reset();
        wm_.reset();
    }
    void start() {
        wm_->announce({"_NET_SUPPORTED", "_NET_ACTIVE_WINDOW", "_NET_WM_PID"});
        source_ = makeX11FocusSource(xvfb_->display());
        ASSERT_TRUE(source_->start(told_.listener()));
    }

    std::unique_ptr<test::XvfbServer> xvfb_;
    std::unique_ptr<FakeWindowManager> wm_;
    Told told_;
    std::unique_ptr<FocusSource> source_;
};

// At login the program may start before the window manager; a window manager may also be
// replaced. Until one lists _NET_ACTIVE_WINDOW in _NET_SUPPORTED nothing is in front, whatever
// the root's _NET_ACTIVE_WINDOW still holds. Each step's events come in order after the one
// before, so a step told wrongly shows in the count.
TEST_F(X11FocusSourceTest, WaitsWithNothingInFrontUntilAWindowManagerAnnouncesTheActiveWindow) {
    const xcb_window_t alpha = wm_->window();
    wm_->setClass(alpha, std::string("alpha\0Alpha\0", 12));
    const xcb_window_t beta = wm_->window();
    wm_->setClass(beta, std::string("beta\0Beta\0", 10));
    wm_->activate(alpha);  // left by a window manager gone, with no _NET_SUPPORTED
    source_ = makeX11FocusSource(xvfb_->display());
    ASSERT_TRUE(source_->start(told_.listener()));
    EXPECT_EQ(told_.at(1), kNothing);

    // A window manager that does not tell the active window changes nothing.
    wm_->announce({"_NET_SUPPORTED", "_NET_WM_NAME"});
    wm_->activate(beta);
    wm_->announce({"_NET_SUPPORTED", "_NET_ACTIVE_WINDOW"});
    EXPECT_EQ(told_.at(2), application("beta", "Beta"));
    wm_->activate(alpha);
    EXPECT_EQ(told_.at(3), application("alpha", "Alpha"));

    // Replaced: the one leaving takes its announcement away, the next one makes its own.
    wm_->withdraw();
    EXPECT_EQ(told_.at(4), kNothing);
    wm_->activate(beta);
    wm_->announce({"_NET_SUPPORTED", "_NET_WM_PID", "_NET_ACTIVE_WINDOW"});
    EXPECT_EQ(told_.at(5), application("beta", "Beta"));
    EXPECT_EQ(told_.all().size(), 5u);
}

TEST(X11FocusSource, StartFailsWithTheReasonWithoutAnXDisplay) {
    const std::unique_ptr<FocusSource> named = makeX11FocusSource(":65000");
    const Status refused = named->start([](const FocusedApplication&) {});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.message().find("no connection to the X display :65000"), std::string::npos)
        << refused.message();

    const test::ScopedEnv noDisplay("DISPLAY", std::nullopt);
    const std::unique_ptr<FocusSource> unnamed = makeX11FocusSource();
    const Status unset = unnamed->start([](const FocusedApplication&) {});
    ASSERT_FALSE(unset);
    EXPECT_NE(unset.message().find("$DISPLAY is not set"), std::string::npos) << unset.message();
    EXPECT_EQ(unnamed->name(), "X11 (_NET_ACTIVE_WINDOW)");
}

TEST_F(X11FocusSourceTest, TellsTheWindowInFrontAtStartThenEachChange) {
    const xcb_window_t alpha = wm_->window();
    wm_->setClass(alpha, std::string("alpha\0Alpha\0", 12));
    wm_->setPid(alpha, static_cast<std::uint32_t>(::getpid()));
    const xcb_window_t beta = wm_->window();
    wm_->setClass(beta, std::string("beta\0Beta\0", 10));
    wm_->activate(alpha);
    start();
    const std::string alphaApp = application("alpha", "Alpha", ::getpid(), ownExecutable());
    EXPECT_EQ(told_.at(1), alphaApp);

    wm_->activate(beta);
    EXPECT_EQ(told_.at(2), application("beta", "Beta"));
    wm_->activate(beta);  // set again, unchanged: nothing new
    wm_->activate(XCB_WINDOW_NONE);
    EXPECT_EQ(told_.at(3), kNothing);
    wm_->activate(alpha);
    EXPECT_EQ(told_.at(4), alphaApp);
}

TEST_F(X11FocusSourceTest, AWindowStillBeingSetUpIsToldAgainWhenItsClassAndPidCome) {
    const xcb_window_t alpha = wm_->window();
    wm_->setClass(alpha, std::string("alpha\0Alpha\0", 12));
    const xcb_window_t fresh = wm_->window();
    wm_->activate(alpha);
    start();
    ASSERT_EQ(told_.at(1), application("alpha", "Alpha"));

    wm_->activate(fresh);
    EXPECT_EQ(told_.at(2), kNothing);
    wm_->setClass(fresh, std::string("fresh\0Fresh\0", 12));
    EXPECT_EQ(told_.at(3), application("fresh", "Fresh"));
    wm_->setPid(fresh, static_cast<std::uint32_t>(::getpid()));
    EXPECT_EQ(told_.at(4), application("fresh", "Fresh", ::getpid(), ownExecutable()));

    // A window no longer in front is not followed: the next one told is the new front.
    wm_->setClass(alpha, std::string("renamed\0Renamed\0", 16));
    wm_->activate(alpha);
    EXPECT_EQ(told_.at(5), application("renamed", "Renamed"));
    EXPECT_EQ(told_.all().size(), 5u);
}

TEST_F(X11FocusSourceTest, OddPropertiesAreReadAsFarAsTheyGo) {
    const xcb_window_t anchor = wm_->window();
    wm_->setClass(anchor, std::string("anchor\0Anchor\0", 14));
    wm_->activate(anchor);
    start();
    ASSERT_EQ(told_.at(1), application("anchor", "Anchor"));

    const struct {
        std::string wmClass;
        std::optional<std::uint32_t> pid;
        std::string expected;
        std::string type = "STRING";
    } cases[] = {
        {"solo", std::nullopt, application("solo", "")},
        {std::string("utf\0Ütf\0", 10), std::nullopt, application("utf", "Ütf"), "UTF8_STRING"},
        {std::string("inst\0Cls", 8), std::nullopt, application("inst", "Cls")},
        {std::string("\0\0", 2), std::nullopt, application("", "")},
        {std::string(5000, 'x') + '\0' + "Long", std::nullopt,
         application(std::string(1024, 'x'), "")},
        // A pid no process holds, and one past int's range.
        {std::string("gone\0Gone\0", 10), 0x7FFFFFF0u, application("gone", "Gone", 0x7FFFFFF0)},
        {std::string("huge\0Huge\0", 10), 0xFFFFFFFFu, application("huge", "Huge")},
    };
    std::size_t count = 1;
    for (const auto& c : cases) {
        const xcb_window_t window = wm_->window();
        wm_->setClass(window, c.wmClass, c.type);
        if (c.pid) {
            wm_->setPid(window, *c.pid);
        }
        wm_->activate(window);
        // Back to the anchor between cases, so that each is a change even when told empty.
        EXPECT_EQ(told_.at(++count), c.expected) << c.wmClass.substr(0, 20);
        wm_->activate(anchor);
        EXPECT_EQ(told_.at(++count), application("anchor", "Anchor"));
    }

    // A window id the server does not know, then the root itself: nothing in front.
    wm_->activate(0x3FFFFF);
    EXPECT_EQ(told_.at(++count), kNothing);
    wm_->activate(anchor);
    EXPECT_EQ(told_.at(++count), application("anchor", "Anchor"));
    wm_->activate(wm_->root());
    EXPECT_EQ(told_.at(++count), kNothing);
}

TEST_F(X11FocusSourceTest, TheDisplayGoingAwayLeavesNothingInFront) {
    const xcb_window_t alpha = wm_->window();
    wm_->setClass(alpha, std::string("alpha\0Alpha\0", 12));
    wm_->activate(alpha);
    start();
    ASSERT_EQ(told_.at(1), application("alpha", "Alpha"));
    wm_.reset();
    xvfb_.reset();
    EXPECT_EQ(told_.at(2), kNothing);
}

TEST(X11FocusSourceOnOpenbox, TellsEachRealClientTheFocusMovesTo) {
    ProcessRunner runner(test::kPatience);
    for (const char* tool : {"openbox", "xlogo", "xeyes", "xdotool", "xprop"}) {
        if (!runner.run({"sh", "-c", std::string("command -v ") + tool})) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    test::XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().empty());
    const test::ScopedEnv onDisplay("DISPLAY", xvfb.display());
    const test::X11Client openbox(xvfb.display(), {"openbox", "--sm-disable"});
    const test::X11Client alpha(xvfb.display(), {"xlogo", "-name", "alpha"});
    // xeyes asks for no keyboard focus, and openbox activates no such window.
    const test::X11Client beta(xvfb.display(), {"xeyes", "-name", "beta", "-xrm", "*input: true"});
    const auto windowOf = [&](const char* instance) {
        const std::optional<std::string> found =
            runner.run({"xdotool", "search", "--sync", "--classname", instance});
        return found ? found->substr(0, found->find('\n')) : std::string();
    };
    const std::string alphaWindow = windowOf("alpha");
    const std::string betaWindow = windowOf("beta");
    ASSERT_FALSE(alphaWindow.empty());
    ASSERT_FALSE(betaWindow.empty());
    // Neither x11-apps client sets _NET_WM_PID; toolkits do (Qt, GTK). Set on one as they would.
    ASSERT_TRUE(runner.run({"xprop", "-id", betaWindow, "-f", "_NET_WM_PID", "32c", "-set",
                            "_NET_WM_PID", std::to_string(beta.pid())}));

    Told told;
    const std::unique_ptr<FocusSource> source = makeX11FocusSource(xvfb.display());
    // openbox may not have announced _NET_ACTIVE_WINDOW yet: the source waits for it, xdotool
    // does not.
    ASSERT_TRUE(source->start(told.listener()));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const std::optional<std::string> supported =
                runner.run({"xprop", "-root", "_NET_SUPPORTED"});
            return supported && supported->find("_NET_ACTIVE_WINDOW") != std::string::npos;
        },
        50ms));
    const std::string alphaApp = application("alpha", "XLogo");
    const std::string betaApp = application("beta", "XEyes", beta.pid(), "xeyes");

    // openbox passes through no window in front (None) between two; those are left out here.
    const auto namedSince = [&](std::size_t first) {
        std::vector<std::string> named;
        const std::vector<FocusedApplication> all = told.all();
        for (std::size_t i = first; i < all.size(); ++i) {
            if (all[i] != FocusedApplication{}) {
                named.push_back(shown(all[i]));
            }
        }
        return named;
    };
    ASSERT_TRUE(runner.run({"xdotool", "windowactivate", "--sync", alphaWindow}));
    ASSERT_TRUE(test::waitUntil([&] {
        const std::vector<std::string> named = namedSince(0);
        return !named.empty() && named.back() == alphaApp;
    }));
    std::size_t before = told.all().size();
    ASSERT_TRUE(runner.run({"xdotool", "windowactivate", "--sync", betaWindow}));
    ASSERT_TRUE(test::waitUntil([&] { return !namedSince(before).empty(); }));
    EXPECT_EQ(namedSince(before).front(), betaApp);

    // A quick chain: what is told follows the order, ending with the last. A step may go
    // untold when the next one came before it was read; the core settles the focus anyway.
    before = told.all().size();
    ASSERT_TRUE(runner.run({"xdotool", "windowactivate", "--sync", alphaWindow, "windowactivate",
                            "--sync", betaWindow, "windowactivate", "--sync", alphaWindow,
                            "windowactivate", "--sync", betaWindow}));
    ASSERT_TRUE(test::waitUntil([&] {
        const std::vector<std::string> named = namedSince(before);
        return !named.empty() && named.back() == betaApp;
    }));
    const std::vector<std::string> chain = namedSince(before);
    const std::vector<std::string> steps{alphaApp, betaApp, alphaApp, betaApp};
    // Each told step found in order among the steps taken.
    auto step = steps.begin();
    for (const std::string& one : chain) {
        step = std::find(step, steps.end(), one);
        ASSERT_NE(step, steps.end()) << ::testing::PrintToString(chain);
        ++step;
    }
}

}  // namespace
}  // namespace mdx
