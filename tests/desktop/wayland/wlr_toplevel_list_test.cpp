// The wlroots focus source against a toplevel list the test drives event by event: what holds
// from a done event, several activated toplevels, changes sent together.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "desktop/focus_source.h"
#include "desktop/wayland/fake_toplevel_list.h"
#include "desktop/wayland/told_focus.h"
#include "desktop/wlr_focus_source.h"
#include "support/temp_dir.h"

namespace {

using ::testing::ElementsAre;

class WlrToplevelList : public ::testing::Test {
  protected:
    mdx::test::TempDir dir;
    mdx::test::FakeToplevelList list{dir.path()};
    mdx::test::ToldFocus told;
    std::unique_ptr<mdx::FocusSource> source;

    void SetUp() override {
        ASSERT_FALSE(list.socket().empty());
        source = mdx::makeWlrFocusSource(list.socket());
        // start() waits for the compositor's answer, which this thread gives.
        std::thread starter([this] { EXPECT_TRUE(source->start(told.listener()).ok()); });
        ASSERT_TRUE(mdx::test::waitUntil([this] {
            list.dispatch();
            return list.bound();
        }));
        starter.join();
        // An empty list: nothing in front.
        ASSERT_TRUE(await(1));
    }
    void TearDown() override { source.reset(); }

    // Sends what is queued and waits until count were told.
    bool await(std::size_t count) {
        return told.awaitCount(count, [this] { list.dispatch(); });
    }
    // A toplevel listed with its state, as one group.
    int open(const std::string& appId, bool activated) {
        const int toplevel = list.add(appId);
        list.state(toplevel, activated);
        list.done(toplevel);
        return toplevel;
    }
    void activate(int toplevel, bool activated) {
        list.state(toplevel, activated);
        list.done(toplevel);
    }
};

TEST_F(WlrToplevelList, TheLatestActivatedIsInFrontAndTheOtherComesBackWhenItLetsGo) {
    // Two seats: each keeps a toplevel activated.
    const int alpha = open("alpha", true);
    ASSERT_TRUE(await(2));
    const int beta = open("beta", true);
    ASSERT_TRUE(await(3));
    activate(beta, false);
    ASSERT_TRUE(await(4));
    activate(alpha, false);
    ASSERT_TRUE(await(5));
    EXPECT_THAT(told.appIds(), ElementsAre("", "alpha", "beta", "alpha", ""));
}

TEST_F(WlrToplevelList, AnAppIdHoldsFromItsDoneEvent) {
    const int alpha = open("alpha", true);
    ASSERT_TRUE(await(2));
    list.appId(alpha, "alpha.renamed");
    // beta comes to the front and leaves before alpha's done: alpha is still "alpha".
    const int beta = open("beta", true);
    ASSERT_TRUE(await(3));
    activate(beta, false);
    ASSERT_TRUE(await(4));
    // A title alone tells nothing; the done carries the new app_id.
    list.title(alpha, "a title");
    list.done(alpha);
    ASSERT_TRUE(await(5));
    EXPECT_THAT(told.appIds(), ElementsAre("", "alpha", "beta", "alpha", "alpha.renamed"));
}

TEST_F(WlrToplevelList, ChangesSentTogetherAreToldOnce) {
    const int alpha = open("alpha", true);
    const int beta = open("beta", false);
    ASSERT_TRUE(await(2));
    // alpha lets go before beta is activated: nothing is in front for no time at all.
    activate(alpha, false);
    activate(beta, true);
    ASSERT_TRUE(await(3));
    // Closing what is in front leaves nothing there; the other is not activated.
    list.closed(beta);
    ASSERT_TRUE(await(4));
    activate(alpha, true);
    ASSERT_TRUE(await(5));
    EXPECT_THAT(told.appIds(), ElementsAre("", "alpha", "beta", "", "alpha"));
}

}  // namespace
