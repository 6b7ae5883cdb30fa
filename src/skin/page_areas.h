#pragma once

// What a press or a release on each area of the main window does, as tables of area ranges:
// main areas on the main page, advanced areas on the advanced page, and the main areas 0-19
// whose release acts on every page.

#include <array>
#include <cstdint>

#include "skin/page_effects.h"

namespace mdx::skin {

// The last area of each layout that the pointer is tested against.
constexpr int kLastMainAreaOnMainPage = 114;
constexpr int kLastCommonArea = 19;
constexpr int kLastColourArea = 4;
constexpr int kLastAdvancedArea = 37;

constexpr int kMainTabArea = 9;
constexpr int kAdvancedTabArea = 10;
constexpr int kColourTabArea = 11;
constexpr int kFirstFunctionArea = 25;
constexpr int kLastFunctionArea = 32;
// The picture of a button lights up with the caption of its function.
constexpr int kButtonPictureOffset = 90;
constexpr int kLastLedModeArea = 3;
// The colour area of the LED preview.
constexpr int kPreviewArea = 11;
constexpr int kDpiGridSteps = 12;
constexpr int kMaxFireTime = 300;

template <class Action>
struct AreaRange {
    int first;
    int last;
    Action action;
};

// The range holding area, or null.
template <class Action, std::size_t N>
constexpr const AreaRange<Action>* findArea(const std::array<AreaRange<Action>, N>& table,
                                            int area) {
    for (const auto& range : table) {
        if (range.first <= area && area <= range.last) {
            return &range;
        }
    }
    return nullptr;
}

enum class MainPress : std::uint8_t {
    Save,
    AdvancedTab,
    ColourTab,
    ImportProfile,
    ExportProfile,
    FunctionMenu,  // of button area - 25
    WheelStatus,   // area - 41
    DpiSwitch,     // stage area - 46 on or off
    DpiSelect,     // stage area - 54 current
    DpiGrid,       // stage (area - 66) / 12 to step (area - 66) % 12
};

inline constexpr std::array<AreaRange<MainPress>, 10> kMainPresses{{
    {0, 0, MainPress::Save},
    {10, 10, MainPress::AdvancedTab},
    {11, 11, MainPress::ColourTab},
    {14, 14, MainPress::ImportProfile},
    {15, 15, MainPress::ExportProfile},
    {kFirstFunctionArea, kLastFunctionArea, MainPress::FunctionMenu},
    {41, 42, MainPress::WheelStatus},
    {46, 49, MainPress::DpiSwitch},
    {54, 57, MainPress::DpiSelect},
    {66, 66 + 4 * kDpiGridSteps - 1, MainPress::DpiGrid},
}};

enum class AdvancedPress : std::uint8_t {
    ImportMacros,
    ExportMacros,
    NewMacro,
    DeleteMacro,
    RecordMacro,
    SaveMacros,
    ToggleRepeat,
    MacroMode,
    PointerSpeed,  // area - 8
    WheelSpeed,    // area - 18
    FireSlider,    // from the click's x
    FireUp,
    FireDown,
};

inline constexpr std::array<AreaRange<AdvancedPress>, 13> kAdvancedPresses{{
    {0, 0, AdvancedPress::ImportMacros},
    {1, 1, AdvancedPress::ExportMacros},
    {2, 2, AdvancedPress::NewMacro},
    {3, 3, AdvancedPress::DeleteMacro},
    {4, 4, AdvancedPress::RecordMacro},
    {5, 5, AdvancedPress::SaveMacros},
    {6, 6, AdvancedPress::ToggleRepeat},
    {7, 7, AdvancedPress::MacroMode},
    {8, 17, AdvancedPress::PointerSpeed},
    {18, 27, AdvancedPress::WheelSpeed},
    {30, 30, AdvancedPress::FireSlider},
    {31, 31, AdvancedPress::FireUp},
    {32, 32, AdvancedPress::FireDown},
}};

// Advanced areas whose press is nothing but an effect.
struct AdvancedEffect {
    AdvancedPress press;
    EffectKind effect;
};

inline constexpr std::array<AdvancedEffect, 7> kAdvancedEffects{{
    {AdvancedPress::ImportMacros, EffectKind::ImportMacros},
    {AdvancedPress::ExportMacros, EffectKind::ExportMacros},
    {AdvancedPress::NewMacro, EffectKind::NewMacro},
    {AdvancedPress::DeleteMacro, EffectKind::DeleteMacro},
    {AdvancedPress::RecordMacro, EffectKind::RecordMacro},
    {AdvancedPress::SaveMacros, EffectKind::SaveMacros},
    {AdvancedPress::ToggleRepeat, EffectKind::ToggleRepeat},
}};

// A release acts by the main area under the pointer, on every page.
struct ReleaseAction {
    EffectKind effect;
    // The window goes away: nothing stays hovered.
    bool clearsHover = false;
};

// Profile n is area n + 3.
constexpr int kProfileButtonOffset = 3;

inline constexpr std::array<AreaRange<ReleaseAction>, 8> kReleases{{
    {2, 2, {EffectKind::HideToTray, true}},
    {3, 3, {EffectKind::ApplyProfile}},
    {4, 8, {EffectKind::SelectProfile}},
    {12, 12, {EffectKind::Minimise, true}},
    {13, 13, {EffectKind::CloseToTray, true}},
    {16, 16, {EffectKind::RestoreDefaults}},
    {17, 17, {EffectKind::SwitchToChinese}},
    {18, 18, {EffectKind::SwitchToEnglish}},
}};

}  // namespace mdx::skin
