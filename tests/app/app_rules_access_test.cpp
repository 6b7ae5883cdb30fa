// The application profiles dialog's save: config.ini holds what the dialog left, removed
// rules go, a hand-written spelling of an id stays, and a bad id writes nothing.

#include "app/app_rules_access.h"

#include <gtest/gtest.h>

#include "ini/ini.h"
#include "support/temp_dir.h"

namespace mdx::app {
namespace {

TEST(AppRulesAccess, TheSaveLeavesConfigIniAsTheDialogLeftTheRules) {
    test::TempDir dir;
    const std::filesystem::path config = dir / "config.ini";
    test::writeFile(config,
                    "[Options]\r\nAppProfiles=0\r\n[AppProfiles]\r\nSteam=2\r\nold=4\r\n"
                    "[Config1]\r\nFIRE_TIME=8\r\n");

    AppRules edited{true, {{"steam", 3}, {"a=b", 5}}, {"recent only"}};
    ASSERT_TRUE(storeAppRules(config, edited));
    const AppProfiles stored = readAppProfiles(config);
    EXPECT_TRUE(stored.enabled);
    EXPECT_EQ(stored.rules, (std::vector<AppRule>{{"Steam", 3}, {"a=b", 5}}))
        << "the removed rule went; Steam kept its spelling";
    EXPECT_EQ(ini::readInt(config, "Config1", "FIRE_TIME", 16), 8) << "other sections stay";

    const std::string before = test::readFile(config);
    for (const char* bad : {"", "line\nbreak"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(storeAppRules(config, AppRules{false, {{"kept", 1}, {bad, 2}}, {}}));
        EXPECT_EQ(test::readFile(config), before) << "nothing is written";
    }
}

}  // namespace
}  // namespace mdx::app
