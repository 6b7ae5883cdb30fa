/*
 * Looks up a menu word by language and by its MenuText value, which serves as the index into one
 * table per language. The tables are built and checked while compiling, so a word left out of
 * either language stops the build and a lookup needs no check for gaps.
 */
#include "app/menu_texts.h"

#include <array>

namespace mdx::app {

namespace {

using Texts = std::array<std::string_view, kMenuTextCount>;

constexpr std::size_t at(MenuText text) {
    return static_cast<std::size_t>(text);
}

// Each row goes to the slot of its own value, so the order of rows is free. A slot without a row
// stays empty, and of two rows for one value the later wins.
consteval Texts texts(std::initializer_list<std::pair<MenuText, std::string_view>> rows) {
    Texts table{};
    for (const auto& [text, words] : rows) {
        table[at(text)] = words;
    }
    return table;
}

constexpr Texts kEnglish = texts({
    {MenuText::ShowWindow, "Show Window"},
    {MenuText::ExitProgram, "Exit Driver"},
    {MenuText::AddForward, "Add Forward"},
    {MenuText::AddBackward, "Add Backward"},
    {MenuText::LeftButton, "Left Button"},
    {MenuText::RightButton, "Right Button"},
    {MenuText::MiddleButton, "Mid Button"},
    {MenuText::Down, "Down"},
    {MenuText::Up, "Up"},
    {MenuText::ModifyDelay, "Modify Delay"},
    {MenuText::Delete, "Delete"},
    {MenuText::Profile1, "Profile 1"},
    {MenuText::Profile2, "Profile 2"},
    {MenuText::Profile3, "Profile 3"},
    {MenuText::Profile4, "Profile 4"},
    {MenuText::Profile5, "Profile 5"},
    {MenuText::AppProfiles, "Application profiles…"},
});

constexpr Texts kChinese = texts({
    {MenuText::ShowWindow, "显示窗口"},
    {MenuText::ExitProgram, "关闭驱动"},
    {MenuText::AddForward, "项前插入"},
    {MenuText::AddBackward, "项后插入"},
    {MenuText::LeftButton, "左键"},
    {MenuText::RightButton, "右键"},
    {MenuText::MiddleButton, "中键"},
    {MenuText::Down, "向下"},
    {MenuText::Up, "向上"},
    {MenuText::ModifyDelay, "修改延迟"},
    {MenuText::Delete, "删除"},
    {MenuText::Profile1, "配置 1"},
    {MenuText::Profile2, "配置 2"},
    {MenuText::Profile3, "配置 3"},
    {MenuText::Profile4, "配置 4"},
    {MenuText::Profile5, "配置 5"},
    {MenuText::AppProfiles, "应用程序配置…"},
});

// Starts after None, which has no word and stays empty on purpose.
constexpr bool complete(const Texts& table) {
    for (std::size_t text = at(MenuText::None) + 1; text < table.size(); ++text) {
        if (table[text].empty()) {
            return false;
        }
    }
    return true;
}
static_assert(complete(kEnglish) && complete(kChinese), "every menu word in every language");

}  // namespace

// The view points at a literal and stays valid for the whole run. None gives an empty text; the
// index is not checked at run time.
std::string_view menuText(MenuText text, UiLanguage language) {
    return (language.isEnglish() ? kEnglish : kChinese)[at(text)];
}

// English has no minimum (0, 0). Chinese asks for 6 and 4 font heights: at a height of 16 pixels,
// 96 for the popup and 64 for a submenu.
MenuMinimumWidth menuMinimumWidth(UiLanguage language) {
    return language.isEnglish() ? MenuMinimumWidth{} : MenuMinimumWidth{6, 4};
}

}  // namespace mdx::app
