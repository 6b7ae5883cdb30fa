#pragma once

// Everything the page painter reads, as plain values: the window's controller fills it before
// each paint, so composing a page needs no window and no live state.

#include <array>
#include <cstdint>
#include <string>

#include "profile/mouse_profile.h"
#include "skin/hit_test.h"

namespace mdx::skin {

enum class Page : std::uint8_t { Main = 0, Advanced = 1, Colour = 2 };

constexpr int kUserMacroSlots = 12;

// What the macro subsystem contributes to the advanced page and the button captions.
struct MacroPanelView {
    bool recording = false;
    // repeatEnabled of the current user macro.
    bool repeatEnabled = false;
    std::string recordCaption;   // advanced area 4: record or stop
    std::string keyDownCaption;  // advanced area 43: "[↓]" and the press count
    std::string keyUpCaption;    // advanced area 44: "[↑]" and the release count
    // Names of the user macros, shown for the button codes 41-52.
    std::array<std::string, kUserMacroSlots> userMacroNames{};
};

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
    int uiLanguage = 0;
    MacroPanelView macro;
};

}  // namespace mdx::skin
