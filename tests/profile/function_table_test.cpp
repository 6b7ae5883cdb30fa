/*
 * Checks the rules that kFunctionTable has to keep: a code is its own index, each menu row leads
 * to one code, and two codes do not send the same thing unless the program acts on them. Most
 * tests walk the whole table instead of naming codes, so a new entry is checked without a change
 * here; codeAtMenuRow supplies the way back from a menu row to its code. The last tests cover
 * keepPrimaryClick and isLastPrimaryClick, which guard against a mouse left without a primary
 * click.
 */
#include "profile/function_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace mdx {
namespace {

// An entry that opens a sub-menu does not count: its row leads to other rows and stores no code.
bool offeredByMenu(const FunctionInfo& info) {
    return info.offer == Offer::MainMenu || info.offer == Offer::SubMenu;
}

// The code a menu row stores, searched the way a menu finds it; -1 when no code has that row.
ButtonFunction codeAtMenuRow(int item, int entry) {
    // Codes start at 0, so -1 is free to mean that nothing was found. The scan goes on after a
    // match, so that a second code on the same row is reported instead of hidden.
    ButtonFunction found = -1;
    for (const FunctionInfo& info : kFunctionTable) {
        // Entry 0 stands for the main menu row itself, entries from 1 up for the rows of its
        // sub-menu.
        const bool mainRow = entry == 0 && info.offer == Offer::MainMenu;
        const bool subRow = entry != 0 && info.offer == Offer::SubMenu;
        if ((mainRow || subRow) && info.menuItem == item && info.menuEntry == entry) {
            EXPECT_EQ(found, -1) << "row " << item << "/" << entry << " holds two codes";
            found = info.code;
        }
    }
    return found;
}

TEST(FunctionTable, EveryCodeIsItsOwnIndexAndOthersBehaveAsNone) {
    for (int code = 0; code < kFunctionCodeCount; ++code) {
        EXPECT_EQ(functionInfo(code).code, code);
    }
    // The values lie just outside both ends and far beyond them. The last is the smallest int,
    // written as a subtraction because 2147483648 does not fit an int. All must fall back to entry
    // 0 without reading outside the table.
    for (const ButtonFunction code : {-1, kFunctionCodeCount, 1000, -2147483647 - 1}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(functionInfo(code).code, 0);
        EXPECT_EQ(mouseByte(code), 0);
        EXPECT_EQ(consumerUsage(code), 0);
        EXPECT_FALSE(followsDpi(code) || followsPollingRate(code));
    }
}

TEST(FunctionTable, EveryOfferedCodeRoundTripsThroughItsMenuRow) {
    int offered = 0;
    for (const FunctionInfo& info : kFunctionTable) {
        if (offeredByMenu(info)) {
            ++offered;
            EXPECT_EQ(codeAtMenuRow(info.menuItem, info.menuEntry), info.code);
        }
    }
    // Without this check a table that offers nothing would pass, since the loop would have
    // compared nothing.
    EXPECT_GT(offered, 0);
}

TEST(FunctionTable, EveryMenuRowMapsToACode) {
    // Items 1-6 store their code; items 7-10 open sub-menus of 6, 10, 12 and 8 rows.
    const std::array<int, 11> subMenuRows{0, 0, 0, 0, 0, 0, 0, 6, 10, 12, 8};
    // The array is indexed by the item number, so its slot 0 is unused: item 9, for example, has
    // 12 rows.
    for (int item = 1; item <= 10; ++item) {
        SCOPED_TRACE(item);
        int opener = 0;
        for (const FunctionInfo& info : kFunctionTable) {
            opener += info.offer == Offer::OpensSubMenu && info.menuItem == item ? 1 : 0;
        }
        // Zero rows means that the item stores a code directly, so no entry may open a sub-menu
        // for it.
        if (subMenuRows[item] == 0) {
            EXPECT_EQ(opener, 0);
            EXPECT_NE(codeAtMenuRow(item, 0), -1);
            continue;
        }
        // One entry opens the sub-menu and the item itself stores nothing. Its rows are filled
        // from 1 to the last and end there: for item 9, rows 1 to 12 have a code and row 13 has
        // none.
        EXPECT_EQ(opener, 1);
        EXPECT_EQ(codeAtMenuRow(item, 0), -1);
        for (int entry = 1; entry <= subMenuRows[item]; ++entry) {
            EXPECT_NE(codeAtMenuRow(item, entry), -1) << "entry " << entry;
        }
        EXPECT_EQ(codeAtMenuRow(item, subMenuRows[item] + 1), -1);
    }
}

TEST(FunctionTable, NoTwoCodesSendTheSameThingUnlessTheProgramActsOnThem) {
    std::map<int, ButtonFunction> byMouseByte;
    std::map<int, ButtonFunction> byUsage;
    std::map<std::pair<ProgramAction, int>, ButtonFunction> byMacro;
    for (const FunctionInfo& info : kFunctionTable) {
        SCOPED_TRACE(info.code);
        // Byte 0 is shared on purpose: the mouse reports the button and the program acts.
        if (info.mouseByte != 0) {
            // emplace reports false when the key is already in the map, so the second code with
            // the same byte fails here.
            EXPECT_TRUE(byMouseByte.emplace(info.mouseByte, info.code).second);
        }
        if (info.action == ProgramAction::ConsumerKey) {
            EXPECT_TRUE(byUsage.emplace(info.consumerUsage, info.code).second);
        }
        if (info.action == ProgramAction::ConstantMacro ||
            info.action == ProgramAction::UserMacro) {
            EXPECT_TRUE(byMacro.emplace(std::pair(info.action, info.macroSlot), info.code).second);
        }
    }
    // The macro codes cover their tables from slot 0 without a gap.
    for (const ProgramAction table : {ProgramAction::ConstantMacro, ProgramAction::UserMacro}) {
        int slots = 0;
        // Counts upwards until a slot is missing and compares with the number of codes for that
        // table: slots 0, 1 and 3 would count to 2 against 3 codes and fail.
        while (byMacro.contains(std::pair(table, slots))) {
            ++slots;
        }
        EXPECT_EQ(slots, std::ranges::count_if(kFunctionTable, [&](const FunctionInfo& f) {
                      return f.action == table;
                  }));
    }
}

TEST(FunctionTable, SubMenuOpenersAndCaptionsFollowTheAction) {
    for (const FunctionInfo& info : kFunctionTable) {
        SCOPED_TRACE(info.code);
        if (info.offer == Offer::OpensSubMenu) {
            EXPECT_EQ(info.mouseByte, 0);
            EXPECT_EQ(info.action, ProgramAction::None);
        }
        // A user macro shows its own name on the button; every other code the skin's name.
        EXPECT_EQ(info.caption == Caption::UserMacroName, info.action == ProgramAction::UserMacro);
    }
}

TEST(FunctionTable, FactoryButtonsAreOfferedAndClickOnce) {
    // With exactly one click in the factory layout, replacing that button's function already needs
    // keepPrimaryClick.
    EXPECT_EQ(std::ranges::count(defaultButtonFunctions, kPrimaryClick), 1);
    for (const ButtonFunction code : defaultButtonFunctions) {
        EXPECT_TRUE(offeredByMenu(functionInfo(code))) << code;
    }
}

struct PrimaryClickCase {
    std::array<ButtonFunction, 8> before;  // after the menu stored its code into button
    int button;
    std::array<ButtonFunction, 8> after;
};

TEST(KeepPrimaryClick, GivesTheNextButtonTheClickWhenNoneIsLeft) {
    // In the third case button 5 has just received 11 and no 1 is left, so button 6 changes from
    // 12 to 1. In the last case there is no button 8, so the 21 just stored in button 7 becomes 1
    // itself.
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
    // The question is whether any button other than the given one clicks. Button 3 holds 5 here,
    // yet the answer is true because no other button has the click.
    EXPECT_TRUE(isLastPrimaryClick(noClick, 3));
}

}  // namespace
}  // namespace mdx
