/*
 * Runs the KWin focus source against a fake scripting service on a private bus, once for each
 * Plasma generation in the normal case. Starting the source unloads any earlier script under the
 * plugin name, loads the script file, then runs it; ending the source unloads it again. The
 * failing cases check that start() reports the cause and that a refused script is not run. The
 * runtime folder is a temporary one, so the user's own stays untouched.
 */
#include "desktop/kwin_focus_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "desktop/fake_kwin_scripting.h"
#include "desktop/kwin_focus_script.h"
#include "support/private_bus.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace mdx {
namespace {

namespace fs = std::filesystem;
using test::Plasma;

class KWinFocusSourceTest : public testing::Test {
  protected:
    test::PrivateBus bus_;
    test::TempDir runtime_;
    // Must follow runtime_, whose path it reads while it is being initialised; members are also
    // destroyed in reverse, so the variable's guard goes before the folder does.
    test::ScopedEnv runtimeEnv_{"XDG_RUNTIME_DIR", runtime_.path().string()};
    const std::string plugin_{kKWinFocusPlugin};
};

class KWinPlasmaTest : public KWinFocusSourceTest, public testing::WithParamInterface<Plasma> {};

// The script KWin is given is the program's, in a file of the user's runtime folder; it runs on
// the object of that Plasma, and is unloaded when the source ends.
TEST_P(KWinPlasmaTest, LoadsRunsAndUnloadsTheScript) {
    test::FakeKWinScripting kwin(bus_.address(), GetParam());
    ASSERT_TRUE(kwin.serving()) << kwin.error();
    {
        // The inner block ends the source while the fake still serves, so the unload it sends at
        // its end is recorded for the last check.
        const auto source = makeKWinFocusSource(bus_.address());
        const Status started = source->start([](const FocusedApplication&) {});
        ASSERT_TRUE(started) << started.message();

        const auto loaded = kwin.loaded();
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(fs::path(loaded[0].file).parent_path(), runtime_.path() / "mdx-gmouse");
        EXPECT_EQ(loaded[0].plugin, plugin_);
        EXPECT_EQ(loaded[0].text, kKWinFocusScript);
        EXPECT_EQ(kwin.runs(), 1);
        // Only the unload of a script an earlier run may have left.
        EXPECT_EQ(kwin.unloaded(), std::vector<std::string>{plugin_});
    }
    EXPECT_EQ(kwin.unloaded(), (std::vector<std::string>{plugin_, plugin_}));
}

INSTANTIATE_TEST_SUITE_P(Plasma, KWinPlasmaTest, testing::Values(Plasma::Five, Plasma::Six),
                         [](const auto& info) {
                             return info.param == Plasma::Six ? "Six" : "Five";
                         });

TEST_F(KWinFocusSourceTest, FailsWithoutKWin) {
    const auto source = makeKWinFocusSource(bus_.address());
    const Status started = source->start([](const FocusedApplication&) {});
    ASSERT_FALSE(started);
    EXPECT_NE(started.message().find("org.kde.KWin"), std::string::npos) << started.message();
    // A failed start leaves no script file in the runtime folder.
    EXPECT_FALSE(fs::exists(runtime_.path() / "mdx-gmouse" / "kwin-focus.js"));
}

TEST_F(KWinFocusSourceTest, ScriptRefusedIsAnErrorAndNeverRun) {
    test::FakeKWinScripting kwin(bus_.address(), Plasma::Six, -1);
    ASSERT_TRUE(kwin.serving()) << kwin.error();
    const auto source = makeKWinFocusSource(bus_.address());
    const Status started = source->start([](const FocusedApplication&) {});
    ASSERT_FALSE(started);
    EXPECT_NE(started.message().find("did not load"), std::string::npos) << started.message();
    EXPECT_EQ(kwin.runs(), 0);
}

// A script that loads but has no object to run is unloaded again at once.
TEST_F(KWinFocusSourceTest, ScriptThatCannotRunIsUnloaded) {
    test::FakeKWinScripting kwin(bus_.address(), Plasma::Six, 3, false);
    ASSERT_TRUE(kwin.serving()) << kwin.error();
    const auto source = makeKWinFocusSource(bus_.address());
    const Status started = source->start([](const FocusedApplication&) {});
    ASSERT_FALSE(started);
    EXPECT_NE(started.message().find("did not run"), std::string::npos) << started.message();
    // The source still lives here, so the second unload comes from the failed start() itself and
    // not from the source's end.
    EXPECT_EQ(kwin.unloaded(), (std::vector<std::string>{plugin_, plugin_}));
}

}  // namespace
}  // namespace mdx
