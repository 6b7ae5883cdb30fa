/*
 * Checks what the macro panel shows: the captions of its areas, which areas are drawn pressed, and
 * the macro names on buttons and in the menu. Captions and pressed states are computed from a
 * MacroPanelView, which macroPanelView fills from the store's current macro and the caller's
 * values. Macro names are read straight from the store.
 */
#include "macro/macro_panel_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mdx {
namespace {

TEST(MacroPanelText, Captions) {
    EXPECT_EQ(recordCaption(false, true), "Record");
    EXPECT_EQ(recordCaption(true, true), "Stop");
    EXPECT_EQ(recordCaption(false, false), "录制");
    EXPECT_EQ(recordCaption(true, false), "停止");

    // Chinese text, recording on, and 12 key-down events.
    const MacroPanelView view{false, true, 12, 0, 0, 0};
    EXPECT_EQ(advancedAreaCaption(kRecordArea, view), "停止");
    EXPECT_EQ(advancedAreaCaption(kKeyDownCountArea, view), "[↓]12");
    EXPECT_EQ(advancedAreaCaption(kKeyUpCountArea, view), "[↑]0");
    // Areas without a caption of their own return no value, which is different from an empty
    // caption.
    for (int area : {0, 1, 2, 3, 5, 6, 7, 42, 45}) {
        EXPECT_FALSE(advancedAreaCaption(area, view)) << area;
    }
}

TEST(MacroPanelText, PressedAreas) {
    struct Case {
        MacroPanelView view;
        bool record, repeat, mode;
    };
    const Case cases[] = {
        {{true, false, 0, 0, 0, 0}, false, false, false},
        {{true, true, 0, 0, 1, 0}, true, true, false},
        {{true, false, 0, 0, 2, 1}, false, false, true},  // repeat shows as on only for 1
        {{true, false, 0, 0, 0, -3}, false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drawnPressedByMacroState(kRecordArea, c.view), c.record);
        EXPECT_EQ(drawnPressedByMacroState(kRepeatArea, c.view), c.repeat);
        EXPECT_EQ(drawnPressedByMacroState(kMacroModeArea, c.view), c.mode);
        EXPECT_FALSE(drawnPressedByMacroState(5, c.view));
    }
}

TEST(MacroPanelText, RepeatStateComesFromTheCurrentMacro) {
    MacroStore store;
    store.createMacro(u"a");
    store.createMacro(u"b");
    store.toggleRepeat();  // b
    EXPECT_TRUE(drawnPressedByMacroState(kRepeatArea, macroPanelView(store, true, false, 0, 0, 0)));
    // Nothing but the selection changes, so the flag must be read from the selected macro.
    store.currentMacro = 0;
    EXPECT_FALSE(
        drawnPressedByMacroState(kRepeatArea, macroPanelView(store, true, false, 0, 0, 0)));
}

TEST(MacroPanelText, UserMacroNamesOnButtonsAndInTheMenu) {
    MacroStore store;
    for (const char16_t* name : {u"复制", u"paste", u"three", u"fourth"}) {
        store.createMacro(name);
    }
    // Areas 41 to 52 stand for slots 0 to 11, so 44 shows slot 3. Areas 40 and 53 fall just
    // outside and give no value.
    EXPECT_EQ(buttonMacroCaption(store, 41), "复制");
    EXPECT_EQ(buttonMacroCaption(store, 44), "fourth");
    EXPECT_FALSE(buttonMacroCaption(store, 40));
    EXPECT_FALSE(buttonMacroCaption(store, 53));
    EXPECT_EQ(buttonMacroCaption(store, 52), "");  // slot 11, not defined
    EXPECT_EQ(userMacroMenuItems(store),
              (std::vector<std::string>{"复制", "paste", "three", "fourth"}));

    // After deleting macro 3 a button assigned to it shows what slot 3 then holds.
    store.deleteMacro(3);
    // Deleting the last macro lowers the count but leaves its bytes, and the button caption
    // ignores the count.
    EXPECT_EQ(buttonMacroCaption(store, 44), "fourth");
    store.deleteMacro(0);
    EXPECT_EQ(buttonMacroCaption(store, 41), "paste");
    // The menu does follow the count: "paste" and "three" remain.
    EXPECT_EQ(userMacroMenuItems(store).size(), 2u);
}

}  // namespace
}  // namespace mdx
