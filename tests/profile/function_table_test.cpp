#include "profile/function_table.h"

#include <gtest/gtest.h>

#include <array>

namespace mdx {
namespace {

struct CodeRow {
    ButtonFunction code;
    int mouseByte;
    ProgramAction action;
    int consumerUsage;
    int macroSlot;
    Offer offer;
    int menuItem;
    int menuEntry;
};

// The first and last code of every group, and the single ones.
constexpr CodeRow kCodes[] = {
    {0, 0, ProgramAction::None, 0, 0, Offer::Never, 0, 0},
    {1, 1, ProgramAction::None, 0, 0, Offer::MainMenu, 1, 0},
    {5, 5, ProgramAction::None, 0, 0, Offer::MainMenu, 5, 0},
    {6, 6, ProgramAction::DpiFollowUp, 0, 0, Offer::MainMenu, 6, 0},
    {7, 0, ProgramAction::None, 0, 0, Offer::OpensSubMenu, 7, 0},
    {10, 0, ProgramAction::None, 0, 0, Offer::OpensSubMenu, 10, 0},
    {11, 7, ProgramAction::None, 0, 0, Offer::SubMenu, 7, 1},
    {13, 9, ProgramAction::None, 0, 0, Offer::SubMenu, 7, 3},
    {14, 10, ProgramAction::PollingRateFollowUp, 0, 0, Offer::SubMenu, 7, 4},
    {15, 11, ProgramAction::DpiFollowUp, 0, 0, Offer::SubMenu, 7, 5},
    {16, 12, ProgramAction::DpiFollowUp, 0, 0, Offer::SubMenu, 7, 6},
    {17, 13, ProgramAction::None, 0, 0, Offer::Never, 0, 0},
    {18, 0, ProgramAction::None, 0, 0, Offer::Never, 0, 0},
    {20, 0, ProgramAction::None, 0, 0, Offer::Never, 0, 0},
    {21, 0, ProgramAction::ConsumerKey, 0x223, 0, Offer::SubMenu, 8, 1},
    {22, 0, ProgramAction::ConsumerKey, 0x183, 0, Offer::SubMenu, 8, 2},
    {23, 0, ProgramAction::ConsumerKey, 0x18A, 0, Offer::SubMenu, 8, 3},
    {24, 0, ProgramAction::ConsumerKey, 0xE9, 0, Offer::SubMenu, 8, 4},
    {25, 0, ProgramAction::ConsumerKey, 0xEA, 0, Offer::SubMenu, 8, 5},
    {26, 0, ProgramAction::ConsumerKey, 0xB6, 0, Offer::SubMenu, 8, 6},
    {27, 0, ProgramAction::ConsumerKey, 0xB5, 0, Offer::SubMenu, 8, 7},
    {28, 0, ProgramAction::ConsumerKey, 0xE2, 0, Offer::SubMenu, 8, 8},
    {29, 0, ProgramAction::ConsumerKey, 0xCD, 0, Offer::SubMenu, 8, 9},
    {30, 0, ProgramAction::ConsumerKey, 0x192, 0, Offer::SubMenu, 8, 10},
    {31, 0, ProgramAction::ConstantMacro, 0, 0, Offer::SubMenu, 10, 1},
    {38, 0, ProgramAction::ConstantMacro, 0, 7, Offer::SubMenu, 10, 8},
    {39, 0, ProgramAction::StartCalculator, 0, 0, Offer::Never, 0, 0},
    {40, 0, ProgramAction::StartCommandPrompt, 0, 0, Offer::Never, 0, 0},
    {41, 0, ProgramAction::UserMacro, 0, 0, Offer::SubMenu, 9, 1},
    {52, 0, ProgramAction::UserMacro, 0, 11, Offer::SubMenu, 9, 12},
    {53, 0, ProgramAction::None, 0, 0, Offer::Never, 0, 0},
    {54, 0, ProgramAction::None, 0, 0, Offer::Never, 0, 0},
};

TEST(FunctionTable, EveryGroupMapsToItsByteActionAndMenuPlace) {
    for (const CodeRow& row : kCodes) {
        SCOPED_TRACE(row.code);
        const FunctionInfo& info = functionInfo(row.code);
        EXPECT_EQ(info.code, row.code);
        EXPECT_EQ(info.mouseByte, row.mouseByte);
        EXPECT_EQ(info.action, row.action);
        EXPECT_EQ(info.consumerUsage, row.consumerUsage);
        EXPECT_EQ(info.macroSlot, row.macroSlot);
        EXPECT_EQ(info.offer, row.offer);
        EXPECT_EQ(info.menuItem, row.menuItem);
        EXPECT_EQ(info.menuEntry, row.menuEntry);
    }
}

TEST(FunctionTable, EachMenuPlaceHoldsOneCode) {
    // Sub-menu sizes: item 7 has 6 entries, item 8 has 10, item 9 has 12, item 10 has 8.
    std::array<std::array<int, 13>, 11> uses{};
    for (const FunctionInfo& info : kFunctionTable) {
        if (info.offer == Offer::MainMenu || info.offer == Offer::SubMenu) {
            ++uses[info.menuItem][info.menuEntry];
        }
    }
    const std::array<int, 11> expectedEntries{0, 0, 0, 0, 0, 0, 0, 6, 10, 12, 8};
    for (int item = 1; item <= 10; ++item) {
        SCOPED_TRACE(item);
        if (expectedEntries[item] == 0) {
            EXPECT_EQ(uses[item][0], 1);
        }
        for (int entry = 1; entry <= 12; ++entry) {
            EXPECT_EQ(uses[item][entry], entry <= expectedEntries[item] ? 1 : 0) << entry;
        }
    }
}

TEST(FunctionTable, CodesOutsideTheTableBehaveAsNone) {
    for (const ButtonFunction code : {-1, 55, 1000}) {
        EXPECT_EQ(functionInfo(code).code, 0);
        EXPECT_EQ(mouseByte(code), 0);
    }
}

TEST(FunctionTable, DefaultButtonsAreFactoryProfileOne) {
    EXPECT_EQ(defaultButtonFunctions, (std::array<ButtonFunction, 8>{1, 2, 3, 5, 4, 16, 15, 13}));
}

struct PrimaryClickCase {
    std::array<ButtonFunction, 8> before;  // after the menu stored its code into button
    int button;
    std::array<ButtonFunction, 8> after;
};

TEST(KeepPrimaryClick, GivesTheNextButtonTheClickWhenNoneIsLeft) {
    const PrimaryClickCase cases[] = {
        // another button still clicks: unchanged
        {{2, 1, 3, 5, 4, 16, 15, 13}, 0, {2, 1, 3, 5, 4, 16, 15, 13}},
        // the only click was replaced: the next button gets it
        {{2, 2, 3, 5, 4, 16, 15, 13}, 0, {2, 1, 3, 5, 4, 16, 15, 13}},
        {{2, 3, 4, 5, 6, 11, 12, 13}, 5, {2, 3, 4, 5, 6, 11, 1, 13}},
        // the last button has no next one and takes the click back
        {{2, 3, 4, 5, 6, 11, 12, 21}, 7, {2, 3, 4, 5, 6, 11, 12, 1}},
    };
    for (const PrimaryClickCase& c : cases) {
        std::array<ButtonFunction, 8> buttons = c.before;
        keepPrimaryClick(buttons, c.button);
        EXPECT_EQ(buttons, c.after) << "button " << c.button;
    }
}

TEST(KeepPrimaryClick, WarnsOnlyForTheLastClickingButton) {
    const std::array<ButtonFunction, 8> oneClick{1, 2, 3, 5, 4, 16, 15, 13};
    EXPECT_TRUE(isLastPrimaryClick(oneClick, 0));
    EXPECT_FALSE(isLastPrimaryClick(oneClick, 1));
    const std::array<ButtonFunction, 8> twoClicks{1, 1, 3, 5, 4, 16, 15, 13};
    EXPECT_FALSE(isLastPrimaryClick(twoClicks, 0));
    const std::array<ButtonFunction, 8> noClick{2, 2, 3, 5, 4, 16, 15, 13};
    EXPECT_TRUE(isLastPrimaryClick(noClick, 3));
}

}  // namespace
}  // namespace mdx
