/*
 * Checks that a point finds the lowest-numbered area covering it, searched from 0 up to and
 * including a given last index, and gives kNoArea otherwise.
 */
#include "skin/hit_test.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>

namespace mdx::skin {
namespace {

TEST(hitTest, LowestCoveringAreaWinsWithHalfOpenEdges) {
    const std::array<LayoutArea, 4> areas{{
        {10, 10, 20, 10, ""},  // 0: x 10..29, y 10..19
        {0, 0, 100, 100, ""},  // 1: everything else
        {50, 50, 10, 10, ""},  // 2: hidden under 1
        {200, 200, 0, 5, ""},  // 3: zero width, never hit
    }};
    struct Case {
        Point point;
        int last;
        int expected;
    };
    // A last index beyond the table is cut to it, and -1 searches nothing. {55, 55} misses with
    // last 0, since area 1 is then not reached.
    const Case cases[] = {
        {{10, 10}, 3, 0},        {{29, 19}, 3, 0},        {{30, 10}, 3, 1},
        {{10, 20}, 3, 1},        {{55, 55}, 3, 1},        {{55, 55}, 0, kNoArea},
        {{100, 50}, 3, kNoArea}, {{-1, 5}, 3, kNoArea},   {{200, 202}, 3, kNoArea},
        {{15, 15}, 1000, 0},     {{15, 15}, -1, kNoArea}, {{99, 99}, INT_MAX, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hitTest(c.point, areas, c.last), c.expected)
            << c.point.x << "," << c.point.y << " up to " << c.last;
    }
}

TEST(hitTest, ExtremeNumbersFromAnEditedFileDoNotWrap) {
    const std::array<LayoutArea, 2> areas{{
        {INT_MAX - 5, INT_MAX - 5, INT_MAX, INT_MAX, ""},
        {INT_MIN, INT_MIN, -1, -1, ""},
    }};
    // x + width would overflow an int here, yet the point must count as inside. The second area
    // has negative sizes, so not even its own corner hits it.
    EXPECT_EQ(hitTest({INT_MAX - 1, INT_MAX - 1}, areas, 1), 0);
    EXPECT_EQ(hitTest({0, 0}, areas, 1), kNoArea);
    EXPECT_EQ(hitTest({INT_MIN, INT_MIN}, areas, 1), kNoArea);
}

}  // namespace
}  // namespace mdx::skin
