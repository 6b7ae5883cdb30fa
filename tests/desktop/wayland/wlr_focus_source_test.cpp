// The wlroots focus source against a headless sway with windows of the tests' own, and against
// a compositor of the test's own that lists no toplevels.

#include "desktop/wlr_focus_source.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wayland-server.h>

#include <QCoreApplication>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/wayland/told_focus.h"
#include "support/patience.h"
#include "support/scoped_env.h"
#include "support/sway_session.h"
#include "support/temp_dir.h"
#include "wl_toplevel_path.h"

namespace {

using mdx::FocusedApplication;
using mdx::test::SwaySession;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The sway session runs its processes through Qt.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "test_desktop_wayland";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)application;
}

// A Wayland compositor in a thread that offers only what libwayland's display offers itself.
class BareCompositor {
  public:
    explicit BareCompositor(const std::filesystem::path& runtimeDir)
        : runtime_("XDG_RUNTIME_DIR", runtimeDir.string()), display_(wl_display_create()) {
        socket_ = wl_display_add_socket_auto(display_);
        thread_ = std::thread([this] { wl_display_run(display_); });
    }
    ~BareCompositor() {
        wl_display_terminate(display_);
        thread_.join();
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
    }
    BareCompositor(const BareCompositor&) = delete;
    BareCompositor& operator=(const BareCompositor&) = delete;

    std::string socket() const { return socket_ != nullptr ? socket_ : ""; }

  private:
    mdx::test::ScopedEnv runtime_;
    wl_display* display_;
    const char* socket_ = nullptr;
    std::thread thread_;
};

TEST(WlrFocusSource, StartFailsWithAReasonWhereThereIsNoWlrootsCompositor) {
    mdx::test::TempDir dir;
    {
        mdx::test::ScopedEnv display("WAYLAND_DISPLAY", std::nullopt);
        mdx::test::ScopedEnv socket("WAYLAND_SOCKET", std::nullopt);
        mdx::test::ToldFocus told;
        const mdx::Status status = mdx::makeWlrFocusSource()->start(told.listener());
        EXPECT_FALSE(status.ok());
        EXPECT_THAT(status.message(), HasSubstr("WAYLAND_DISPLAY is not set"));
    }
    {
        const std::string absent = (dir.path() / "no-such-display").string();
        const mdx::Status status = mdx::makeWlrFocusSource(absent)->start([](auto&) {});
        EXPECT_FALSE(status.ok());
        EXPECT_THAT(status.message(), HasSubstr("cannot connect to the Wayland display " + absent));
    }
    {
        BareCompositor compositor(dir.path());
        ASSERT_FALSE(compositor.socket().empty());
        mdx::test::ToldFocus told;
        const mdx::Status status =
            mdx::makeWlrFocusSource((dir.path() / compositor.socket()).string())
                ->start(told.listener());
        EXPECT_FALSE(status.ok());
        EXPECT_THAT(status.message(), HasSubstr("zwlr_foreign_toplevel_manager_v1"));
        EXPECT_TRUE(told.all().empty());
    }
}

class WlrFocusOnSway : public ::testing::Test {
  protected:
    std::optional<SwaySession> session;
    QString toplevel;

    void SetUp() override {
        if (const QString missing = SwaySession::missingTool(); !missing.isEmpty()) {
            GTEST_SKIP() << missing.toStdString();
        }
        ensureApplication();
        session.emplace();
        ASSERT_TRUE(session->error().isEmpty()) << session->error().toStdString();
        toplevel = session->install(MDX_WL_TOPLEVEL, "bin/wl-toplevel");
    }

    // The socket of the session's display, by its full path: the test's own environment
    // is not the session's.
    std::string display() const {
        const QProcessEnvironment& env = session->environment();
        return (env.value("XDG_RUNTIME_DIR") + "/" + env.value("WAYLAND_DISPLAY")).toStdString();
    }

    // A window with app_id, once sway lists it.
    QProcess& open(const QString& appId) {
        QProcess& window = session->start(toplevel, {appId});
        EXPECT_TRUE(mdx::test::waitUntil([&] { return listed(appId); }))
            << session->output(window).toStdString();
        return window;
    }
    bool listed(const QString& appId) {
        return QJsonDocument(session->tree()).toJson().contains("\"" + appId.toUtf8() + "\"");
    }
    void focus(const QString& appId) {
        const mdx::test::CommandResult result =
            session->run("swaymsg", {QStringLiteral("[app_id=\"%1\"] focus").arg(appId)});
        EXPECT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
    }
    static void close(QProcess& window) {
        window.terminate();
        window.waitForFinished(mdx::test::kPatienceMs);
    }
};

TEST_F(WlrFocusOnSway, TellsEachApplicationBroughtToTheFrontInOrder) {
    mdx::test::ToldFocus told;
    const auto source = mdx::makeWlrFocusSource(display());
    ASSERT_TRUE(source->start(told.listener()).ok());
    // Nothing is in front of an empty desktop.
    ASSERT_TRUE(told.awaitCount(1));

    // sway puts each new window in front.
    QProcess& alpha = open("mdx.test.alpha");
    ASSERT_TRUE(told.awaitCount(2));
    QProcess& beta = open("mdx.test.beta");
    ASSERT_TRUE(told.awaitCount(3));

    focus("mdx.test.alpha");
    ASSERT_TRUE(told.awaitCount(4));
    focus("mdx.test.beta");
    ASSERT_TRUE(told.awaitCount(5));
    // Focusing what is in front tells nothing; the next change shows it.
    focus("mdx.test.beta");
    focus("mdx.test.alpha");
    ASSERT_TRUE(told.awaitCount(6));

    // A window closed in front gives the front to the other; the last leaves nothing there.
    close(alpha);
    ASSERT_TRUE(told.awaitCount(7));
    close(beta);
    ASSERT_TRUE(told.awaitCount(8));

    EXPECT_THAT(told.appIds(), ElementsAre("", "mdx.test.alpha", "mdx.test.beta", "mdx.test.alpha",
                                           "mdx.test.beta", "mdx.test.alpha", "mdx.test.beta", ""));
    // The list tells no pid, class or executable.
    for (const FocusedApplication& application : told.all()) {
        FocusedApplication appIdOnly;
        appIdOnly.appId = application.appId;
        EXPECT_EQ(application, appIdOnly);
    }
}

TEST_F(WlrFocusOnSway, StartsWithTheWindowInFrontAndLetsGoWhenTheCompositorEnds) {
    open("mdx.test.alpha");
    open("mdx.test.beta");
    focus("mdx.test.alpha");
    mdx::test::ToldFocus told;
    const auto source = mdx::makeWlrFocusSource(display());
    ASSERT_TRUE(source->start(told.listener()).ok());
    ASSERT_TRUE(told.awaitCount(1));
    EXPECT_THAT(told.appIds(), ElementsAre("mdx.test.alpha"));

    session.reset();
    ASSERT_TRUE(told.awaitCount(2));
    EXPECT_THAT(told.appIds(), ElementsAre("mdx.test.alpha", ""));
}

}  // namespace
