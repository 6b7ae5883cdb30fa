#pragma once

// What a pointer event on the main window asks of the window, as plain data: the controller
// decides, the window carries the effects out in order.

#include <cstdint>
#include <vector>

#include "skin/hit_test.h"
#include "skin/layout.h"

namespace mdx::skin {

enum class EffectKind : std::uint8_t {
    RepaintArea,    // rect: a hovered area that changed its look
    RepaintWindow,  // the whole page
    StartSystemMove,
    CloseFunctionMenu,
    OpenFunctionMenu,  // value: button 0-7; at: the menu's place in the window; warnFirst
    SaveProfile,
    ApplyProfile,
    HideToTray,  // the in-memory profile goes back to the applied one first
    Minimise,
    CloseToTray,
    SelectProfile,  // value: 1-5
    RestoreDefaults,
    ImportProfile,
    ExportProfile,
    ImportMacros,
    ExportMacros,
    NewMacro,
    DeleteMacro,
    RecordMacro,  // starts recording, or stops the one running
    SaveMacros,
    ToggleRepeat,
    SwitchToChinese,
    SwitchToEnglish,
    EnterPage,  // value: the Page shown from now on
    LeavePage,  // value: the Page no longer shown
};

struct PageEffect {
    EffectKind kind = EffectKind::RepaintWindow;
    int value = 0;
    Point at{};
    // The button about to lose the last primary click: the warning comes before the menu.
    bool warnFirst = false;
    LayoutRect rect{};

    bool operator==(const PageEffect&) const = default;
};

using PageEffects = std::vector<PageEffect>;

}  // namespace mdx::skin
