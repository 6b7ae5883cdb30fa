/*
 * Checks how a list of words is sorted into flags, options with a value and positionals, and that
 * an unknown command word ends the whole command line with the usage status. A failed parse is
 * read back through error(), where an empty text means success.
 */
#include "cli/args.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "cli/commands.h"

namespace mdx::cli {
namespace {

TEST(Args, SplitsFlagsOptionsAndPositionals) {
    // "--json" comes twice and still counts as one flag; "3" is taken as the value of --profile,
    // so only "file.ini" is left as a positional.
    const std::array<std::string_view, 5> words{"file.ini", "--json", "--profile", "3", "--json"};
    const Args args(words, {"--json"}, {"--profile"});
    EXPECT_EQ(args.error(), "");
    EXPECT_TRUE(args.has("--json"));
    EXPECT_EQ(args.value("--profile"), "3");
    EXPECT_EQ(args.value("--data-dir"), std::nullopt);
    ASSERT_EQ(args.positionals().size(), 1u);
    EXPECT_EQ(args.positionals()[0], "file.ini");
}

TEST(Args, RejectsUnknownOptionsAndMissingValues) {
    const std::array<std::string_view, 1> unknown{"--frobnicate"};
    EXPECT_NE(Args(unknown, {}, {"--profile"}).error(), "");
    // --profile is a known option here, but no word follows it to be its value.
    const std::array<std::string_view, 1> dangling{"--profile"};
    EXPECT_NE(Args(dangling, {}, {"--profile"}).error(), "");
}

TEST(CommandLine, UnknownCommandIsAUsageError) {
    std::array<char*, 2> argv{const_cast<char*>("mdx-gmouse"), const_cast<char*>("frobnicate")};
    EXPECT_EQ(runCommandLine(2, argv.data()), kExitUsage);
}

}  // namespace
}  // namespace mdx::cli
