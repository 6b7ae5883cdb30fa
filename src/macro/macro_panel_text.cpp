/*
 * Turns macro state into what the pages paint. macroPanelView gathers the store's and the panel's
 * values into a plain view, and the area functions decide from that copy without touching the
 * store. The button and menu functions read the store directly and get their names through
 * userMacroName, which holds the range check.
 */
#include "macro/macro_panel_text.h"

#include <algorithm>

#include "profile/function_table.h"

namespace mdx {

std::string recordCaption(bool recording, bool english) {
    if (english) {
        return recording ? "Stop" : "Record";
    }
    return recording ? "停止" : "录制";
}

std::optional<std::string> advancedAreaCaption(int area, const MacroPanelView& view) {
    switch (area) {
        case kRecordArea:
            return recordCaption(view.recording, view.english);
        case kKeyDownCountArea:
            return "[↓]" + std::to_string(view.keyDownCount);
        case kKeyUpCountArea:
            return "[↑]" + std::to_string(view.keyUpCount);
        default:
            return std::nullopt;
    }
}

bool drawnPressedByMacroState(int area, const MacroPanelView& view) {
    switch (area) {
        case kRecordArea:
            return view.recording;
        case kRepeatArea:
            // Only the exact value 1 draws this area pressed, so a loaded 2 does not; macroMode
            // counts as soon as it is nonzero.
            return view.currentRepeatEnabled == 1;
        case kMacroModeArea:
            return view.macroMode != 0;
        default:
            return false;
    }
}

MacroPanelView macroPanelView(const MacroStore& store, bool english, bool recording,
                              int keyDownCount, int keyUpCount, int macroMode) {
    MacroPanelView view{english, recording, keyDownCount, keyUpCount, 0, macroMode};
    // With currentMacro outside the table, the view keeps the repeat value 0 set above.
    if (store.currentMacro >= 0 && store.currentMacro < kUserSlotCount) {
        view.currentRepeatEnabled = store.userMacros[store.currentMacro].repeatEnabled;
    }
    return view;
}

std::string userMacroName(const MacroStore& store, int k) {
    if (k < 0 || k >= kMaxUserMacros) {
        return {};
    }
    return utf16ToUtf8(slotName(store.userMacros[k]));
}

std::optional<std::string> buttonMacroCaption(const MacroStore& store, int buttonFunction) {
    const FunctionInfo& info = functionInfo(buttonFunction);
    // Nothing and an empty string differ here: a user macro without a name still yields a caption,
    // an empty one.
    if (info.caption != Caption::UserMacroName) {
        return std::nullopt;
    }
    return userMacroName(store, info.macroSlot);
}

std::vector<std::string> userMacroMenuItems(const MacroStore& store) {
    std::vector<std::string> items;
    // The loop indexes by this count, so 20 would list 12 items and -1 none. A nameless macro
    // still adds its empty item, which keeps item k equal to macro k.
    const int count = std::clamp<int>(store.userMacroCount, 0, kMaxUserMacros);
    for (int k = 0; k < count; ++k) {
        items.push_back(userMacroName(store, k));
    }
    return items;
}

}  // namespace mdx
