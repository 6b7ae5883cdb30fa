/*
 * Feeds hand-written HID report descriptors to parseReportDescriptor and checks the outcome, with
 * no device involved. Well-formed bytes go on to findMouseCollections, which boils the parsed
 * collections down to the longest input report on vendor page 0xFF00 and the longest feature
 * report on page 0xFF01; malformed bytes must end in an exact error message. Expected lengths are
 * in bytes and include one for the report ID, so seven data bytes appear as 8. Two parameterised
 * suites take their rows from tables, and two plain tests check the per-report lengths that the
 * summary is built from.
 */
#include "device/report_descriptor.h"
#include "support/hid_descriptors.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace mdx {
namespace {

using test::Bytes;
using test::cat;

// Vendor input collection: report 6 of 7 data bytes.
const Bytes kRangedInput6 = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x06, 0x09, 0x01, 0x15,
                             0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x07, 0x81, 0x02, 0xC0};
// Vendor feature collection: report 7 of 7 data bytes.
const Bytes kRangedFeature7 = {0x06, 0x01, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x07,
                               0x09, 0x01, 0x75, 0x08, 0x95, 0x07, 0xB1, 0x02, 0xC0};
// An ordinary mouse: report 1 with 3 buttons, 5 padding bits, X and Y.
const Bytes kAxesMouse1 = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x01, 0x09, 0x01, 0xA1,
                           0x00, 0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01,
                           0x95, 0x03, 0x75, 0x01, 0x81, 0x02, 0x95, 0x01, 0x75, 0x05, 0x81,
                           0x03, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15, 0x81, 0x25, 0x7F,
                           0x75, 0x08, 0x95, 0x02, 0x81, 0x06, 0xC0, 0xC0};
// A long item (data size 3, tag 0x12): to be skipped.
const Bytes kLongItem = {0xFE, 0x03, 0x12, 0xAA, 0xBB, 0xCC};

struct DescriptorCase {
    const char* name;
    Bytes descriptor;
    // Longest input report on page 0xFF00 with usage 1, or 0 when there is none. The same page
    // with usage 2 does not qualify.
    std::size_t inputLength;
    // Longest feature report on page 0xFF01 with usage 1. A collection on that page holding just
    // input reports leaves this at 0.
    std::size_t featureLength;
    // True once a report ID item occurs, even if neither vendor collection is found. The lengths
    // count an ID byte either way: 0x40 = 64 data bytes without an ID give 65.
    bool usesReportIds;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside the type.
// Without it a failure would dump the raw bytes of the struct instead of the case name.
void PrintTo(const DescriptorCase& c, std::ostream* out) {
    *out << c.name;
}

class MouseCollectionsTest : public testing::TestWithParam<DescriptorCase> {};

TEST_P(MouseCollectionsTest, FindsTheVendorCollections) {
    const DescriptorCase& c = GetParam();
    const auto descriptor = parseReportDescriptor(c.descriptor);
    // Has to be fatal: the next line dereferences the result, which holds a descriptor only on
    // success.
    ASSERT_TRUE(descriptor) << descriptor.message();
    const MouseCollections found = findMouseCollections(*descriptor);
    EXPECT_EQ(found.inputReportLength, c.inputLength);
    EXPECT_EQ(found.featureReportLength, c.featureLength);
    EXPECT_EQ(found.usesReportIds, c.usesReportIds);
}

// Sums behind some rows: in longest_report_of_the_collection_counts report 6 gathers 7 bytes and
// later 1 more, 9 with its ID, but report 5 has 0x20 = 32 bytes, so 33 wins. A single 3-bit field
// takes a whole byte, and the ID makes it 2. The nested case adds 3 bytes from the inner
// collection to 4 from the outer one, 8 with the ID. The four-byte usage 01 00 00 FF is
// little-endian 0xFF000001, page 0xFF00 with usage 1, and wins over the page 0x01 set before it.
INSTANTIATE_TEST_SUITE_P(
    Descriptors, MouseCollectionsTest,
    testing::Values(
        DescriptorCase{"both_on_one_node", cat({kRangedInput6, kRangedFeature7}), 8, 8, true},
        DescriptorCase{"both_on_one_node_feature_first", cat({kRangedFeature7, kRangedInput6}), 8,
                       8, true},
        DescriptorCase{"with_the_ordinary_mouse_first",
                       cat({kAxesMouse1, kRangedFeature7, kRangedInput6}), 8, 8, true},
        DescriptorCase{"input_node_alone", kRangedInput6, 8, 0, true},
        DescriptorCase{"feature_node_alone", kRangedFeature7, 0, 8, true},
        DescriptorCase{"ordinary_mouse_only", kAxesMouse1, 0, 0, true},
        DescriptorCase{"empty", {}, 0, 0, false},
        DescriptorCase{"long_items_are_skipped",
                       cat({kLongItem, kRangedInput6, kLongItem, kRangedFeature7}), 8, 8, true},
        DescriptorCase{
            "no_report_ids_count_a_zero_byte",
            {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x40, 0x81, 0x02, 0xC0},
            65,
            0,
            false},
        DescriptorCase{"wrong_usage_is_not_the_mouse",
                       {0x06, 0x00, 0xFF, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x06, 0x75, 0x08, 0x95,
                        0x07, 0x81, 0x02, 0xC0},
                       0,
                       0,
                       true},
        DescriptorCase{"feature_collection_without_feature_reports",
                       {0x06, 0x01, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x07, 0x75, 0x08, 0x95,
                        0x07, 0x81, 0x02, 0xC0},
                       0,
                       0,
                       true},
        DescriptorCase{
            "longest_report_of_the_collection_counts",
            {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x06, 0x75, 0x08, 0x95, 0x07, 0x81,
             0x02, 0x85, 0x05, 0x95, 0x20, 0x81, 0x02, 0x85, 0x06, 0x95, 0x01, 0x81, 0x02, 0xC0},
            33,
            0,
            true},
        DescriptorCase{"odd_bit_counts_round_up",
                       {0x06, 0x01, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x07, 0x75, 0x03, 0x95,
                        0x01, 0xB1, 0x02, 0xC0},
                       0,
                       2,
                       true},
        DescriptorCase{"nested_collections_count_for_their_top_level",
                       {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x06, 0xA1, 0x02, 0x75,
                        0x08, 0x95, 0x03, 0x81, 0x02, 0xC0, 0x95, 0x04, 0x81, 0x02, 0xC0},
                       8,
                       0,
                       true},
        DescriptorCase{"extended_usage_names_its_page",
                       {0x05, 0x01, 0x0B, 0x01, 0x00, 0x00, 0xFF, 0xA1, 0x01, 0x85, 0x06, 0x75,
                        0x08, 0x95, 0x07, 0x81, 0x02, 0xC0},
                       8,
                       0,
                       true},
        // Size and count are global: the feature collection uses what the input one set.
        DescriptorCase{
            "global_state_carries_into_the_next_collection",
            {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x06, 0x75, 0x08, 0x95, 0x07, 0x81,
             0x02, 0xC0, 0x06, 0x01, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x07, 0xB1, 0x02, 0xC0},
            8,
            8,
            true},
        // Push saves page, size, count and ID; the feature collection's reports use the
        // popped state again.
        DescriptorCase{"push_and_pop_restore_the_global_state",
                       {0x06, 0x01, 0xFF, 0x85, 0x07, 0x75, 0x08, 0x95, 0x07, 0xA4, 0x06,
                        0x00, 0xFF, 0x85, 0x06, 0x95, 0x0F, 0x09, 0x01, 0xA1, 0x01, 0x81,
                        0x02, 0xC0, 0xB4, 0x09, 0x01, 0xA1, 0x01, 0xB1, 0x02, 0xC0},
                       16,
                       8,
                       true},
        DescriptorCase{"data_outside_collections_belongs_to_none",
                       cat({{0x85, 0x06, 0x75, 0x08, 0x95, 0x40, 0x81, 0x02}, kRangedInput6}), 8, 0,
                       true}),
    [](const testing::TestParamInfo<DescriptorCase>& info) {
        // This becomes part of the test's name, so a case name must be unique in its table and
        // keep to letters, digits and underscores.
        return std::string(info.param.name);
    });

TEST(ReportDescriptorTest, ListsTheReportsEachCollectionOwns) {
    const Bytes bytes = cat({kAxesMouse1, kRangedFeature7, kRangedInput6});
    const auto descriptor = parseReportDescriptor(bytes);
    ASSERT_TRUE(descriptor);
    // Fatal, because the lines below index the vector without a bounds check.
    ASSERT_EQ(descriptor->collections.size(), 3u);
    const auto& mouse = descriptor->collections[0];
    EXPECT_EQ(mouse.usagePage, 0x01);
    EXPECT_EQ(mouse.usage, 0x02);
    // The order is report ID, input, output, feature. Three 1-bit buttons and 5 bits of padding
    // fill one byte, X and Y add two, and the ID makes 4; constant padding therefore counts like
    // data.
    EXPECT_EQ(mouse.reports, (std::vector<ReportLengths>{{1, 4, 0, 0}}));
    EXPECT_EQ(descriptor->collections[1].usagePage, 0xFF01);
    EXPECT_EQ(descriptor->collections[1].reports, (std::vector<ReportLengths>{{7, 0, 0, 8}}));
    // Collections keep the order of the descriptor, so the input collection comes last here
    // although its page number is the lower one.
    EXPECT_EQ(descriptor->collections[2].usagePage, 0xFF00);
    EXPECT_EQ(descriptor->collections[2].reports, (std::vector<ReportLengths>{{6, 8, 0, 0}}));
}

TEST(ReportDescriptorTest, ReportWithAllThreeKindsKeepsThemApart) {
    // One report ID serves an input, an output and a feature item. The size of 8 bits is set once
    // and stays, while the count changes before the second and third item: 7, then 2, then 0x3F =
    // 63.
    const Bytes bytes = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x06, 0x75, 0x08, 0x95,
                         0x07, 0x81, 0x02, 0x95, 0x02, 0x91, 0x02, 0x95, 0x3F, 0xB1, 0x02, 0xC0};
    const auto descriptor = parseReportDescriptor(bytes);
    ASSERT_TRUE(descriptor);
    // Each length is its count plus the ID byte: 7 + 1, 2 + 1 and 63 + 1. Adding the three kinds
    // together would give one wrong total instead.
    EXPECT_EQ(descriptor->collections.at(0).reports, (std::vector<ReportLengths>{{6, 8, 3, 64}}));
}

struct MalformedCase {
    const char* name;
    Bytes descriptor;
    // Compared as a whole, so rewording a message in the parser means changing it here too.
    const char* error;
};

void PrintTo(const MalformedCase& c, std::ostream* out) {
    *out << c.name;
}

class MalformedDescriptorTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedDescriptorTest, IsRefusedWithAReason) {
    const MalformedCase& c = GetParam();
    const auto descriptor = parseReportDescriptor(c.descriptor);
    // Not fatal, since a failed result still has a message to compare, and the text helps to tell
    // which check let the input through.
    EXPECT_FALSE(descriptor);
    EXPECT_EQ(descriptor.message(), c.error);
}

Bytes deepPush() {
    // 0xA4 is a push without data, so this is 33 pushes in a row and no pop. The parser must stop
    // at its depth limit rather than go on saving states.
    Bytes bytes(33, 0xA4);
    return bytes;
}

// The truncated rows end inside an item: 0x95 promises one data byte and has none, 0x0B promises
// four and has two. For long items the header and the data can each be cut short. 0x86 carries a
// two-byte ID, 00 01, which is 256 and does not fit the one byte an ID has in a report. In
// report_too_long size and count are both 0xFFFFFFFF; multiplied in 32 bits they would wrap to 1
// and pass for a tiny report, so the length check must not work on a wrapped product.
INSTANTIATE_TEST_SUITE_P(
    Descriptors, MalformedDescriptorTest,
    testing::Values(
        MalformedCase{"truncated_item", {0x06, 0x00, 0xFF, 0x09, 0x01, 0x95}, "truncated item"},
        MalformedCase{"truncated_four_byte_item", {0x0B, 0x01, 0x00}, "truncated item"},
        MalformedCase{"truncated_long_item_header", {0xFE, 0x05}, "truncated long item"},
        MalformedCase{"truncated_long_item_data", {0xFE, 0x05, 0x10, 0x01}, "truncated long item"},
        MalformedCase{"end_without_collection", {0xC0}, "end of a collection that is not open"},
        MalformedCase{"collection_left_open",
                      {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01},
                      "a collection is not closed"},
        MalformedCase{"pop_without_push", {0xB4}, "pop without push"},
        MalformedCase{"push_too_deep", deepPush(), "push nested too deep"},
        MalformedCase{"report_id_zero", {0x85, 0x00}, "invalid report ID 0"},
        MalformedCase{"report_id_above_255", {0x86, 0x00, 0x01}, "invalid report ID 256"},
        MalformedCase{"report_too_long",
                      {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x06, 0x77, 0xFF,
                       0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02, 0xC0},
                      "report 6 is longer than a HID report can be"}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mdx
