#pragma once

// Everything the page painter reads, as plain values: the window's controller fills it before
// each paint, so composing a page needs no window and no live state.

#include <array>
#include <cstdint>
#include <string>

#include "macro/macro_panel_text.h"
#include "macro/macro_store.h"
#include "profile/mouse_profile.h"
#include "profile/ui_language.h"
#include "skin/hit_test.h"

namespace mdx::skin {

enum class Page : std::uint8_t { Main = 0, Advanced = 1, Colour = 2 };

struct PageState {
    Page currentPage = Page::Main;
    int hoverArea = kNoArea;
    int hoverColourArea = kNoArea;
    int hoverAdvancedArea = kNoArea;
    bool pressActive = false;
    // The colour preview of the colour page.
    int previewStage = 0;
    bool previewDark = false;
    MouseProfile profile;
    int currentConfig = 0;
    // The DPI code of each stage as last sent to the mouse.
    std::array<std::uint8_t, kDpiStageCount> stageDpiCode{};
    // 0 Chinese, 1 English.
    UiLanguage uiLanguage;
    // Recording, the counters and the current macro's repeat flag. Its language and macro mode
    // are taken from uiLanguage and the profile above.
    MacroPanelView macro;
    // Names of the user macros, shown for the button codes 41-52.
    std::array<std::string, kMaxUserMacros> userMacroNames{};
};

std::array<std::string, kMaxUserMacros> userMacroNames(const MacroStore& store);

}  // namespace mdx::skin
