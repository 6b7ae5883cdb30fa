#pragma once

// What the macro state adds to the painting of the pages: captions that carry macro state,
// areas drawn pressed because of it, and the user macro names shown on buttons and in the
// function menu.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "macro/macro_store.h"

namespace mdx {

// Areas of the advanced layout the macro state concerns.
constexpr int kRecordArea = 4;
constexpr int kRepeatArea = 6;
constexpr int kMacroModeArea = 7;
constexpr int kKeyDownCountArea = 43;
constexpr int kKeyUpCountArea = 44;

struct MacroPanelView {
    bool english = true;
    bool recording = false;
    int keyDownCount = 0;
    int keyUpCount = 0;
    std::uint8_t currentRepeatEnabled = 0;  // of currentMacro
    int macroMode = 0;                      // of the profile
};

std::string recordCaption(bool recording, bool english);

// The caption that replaces the layout's caption of an advanced-page area, if the macro state
// sets that area's caption.
std::optional<std::string> advancedAreaCaption(int area, const MacroPanelView& view);

// Whether the macro state draws an advanced-page area with its pressed image.
bool drawnPressedByMacroState(int area, const MacroPanelView& view);

// The view of the store and the panel as the painter needs it.
MacroPanelView macroPanelView(const MacroStore& store, bool english, bool recording,
                              int keyDownCount, int keyUpCount, int macroMode);

// Name of user macro k (0..11) in UTF-8, as a button assigned to it and the function menu show
// it; empty outside the table.
std::string userMacroName(const MacroStore& store, int k);

// The caption of a main-page button whose function is a user macro, or nothing for any other
// function.
std::optional<std::string> buttonMacroCaption(const MacroStore& store, int buttonFunction);

// The items of the function menu's user macro sub-menu: one per user macro, in slot order.
std::vector<std::string> userMacroMenuItems(const MacroStore& store);

}  // namespace mdx
