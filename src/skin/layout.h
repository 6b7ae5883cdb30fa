#pragma once

// The layout tables of the skin: every clickable or painted rectangle of the three pages and
// the warning window, the captions painted on them and the display names of the button
// functions. They are filled from the layout files of the active language and read by the
// painter, the hit-test and the window.

#include <array>
#include <cstdint>
#include <string>

#include "profile/function_table.h"
#include "profile/ui_language.h"

namespace mdx::skin {

struct LayoutArea {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string caption;

    bool operator==(const LayoutArea&) const = default;
};

// left, top, right, bottom; right and bottom excluded.
struct LayoutRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool operator==(const LayoutRect&) const = default;
};

constexpr int kMainAreaCount = 124;
constexpr int kColourAreaCount = 13;
constexpr int kAdvancedAreaCount = 52;
constexpr int kWarningAreaCount = 3;
// One display name per button function code.
constexpr int kFunctionNameCount = kFunctionCodeCount;

struct SkinLayouts {
    std::array<LayoutArea, kMainAreaCount> mainLayout{};
    std::array<LayoutArea, kColourAreaCount> colourLayout{};
    std::array<LayoutArea, kAdvancedAreaCount> advancedLayout{};
    std::array<LayoutArea, kWarningAreaCount> warningLayout{};
    // Indexed by ButtonFunction code; entry 0 is never loaded.
    std::array<std::string, kFunctionNameCount> functionNames{};
    LayoutRect repeatFieldRect;
    LayoutRect nameFieldRect;
    LayoutRect macroListRect;
    LayoutRect eventListRect;
};

// The value clamped to the 32-bit range: sums of layout numbers, which come from edited files.
std::int32_t saturated(std::int64_t value);

// right = x + width and bottom = y + height, saturated.
LayoutRect rectOf(const LayoutArea& area);

// The four layout files of each language, relative to the skins folder.
enum class LayoutFile { Main, Colour, Advanced, Warning };
constexpr int kLayoutFileCount = 4;

struct LayoutFileNames {
    LayoutFile file;
    const char* english;
    const char* chinese;
};

inline constexpr std::array<LayoutFileNames, kLayoutFileCount> kLayoutFileNames{{
    {LayoutFile::Main, "INI_EN/skin_main_en.ini", "INI_CN/skin_main.ini"},
    {LayoutFile::Colour, "INI_EN/skin_color_en.ini", "INI_CN/skin_color.ini"},
    {LayoutFile::Advanced, "INI_EN/skin_advance_en.ini", "INI_CN/skin_advance.ini"},
    {LayoutFile::Warning, "INI_EN/LBWarning_en.ini", "INI_CN/LBWarning.ini"},
}};

// uiLanguage 0 is Chinese; every other value is English.
inline const char* layoutFileName(LayoutFile file, UiLanguage uiLanguage) {
    const auto& names = kLayoutFileNames[static_cast<int>(file)];
    return uiLanguage.isEnglish() ? names.english : names.chinese;
}

}  // namespace mdx::skin
