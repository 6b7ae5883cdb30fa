/*
 * Describes both popup menus once for all languages: nodes name their text by a MenuText value and
 * their action by a command, and the words are looked up elsewhere. Submenus are arrays that their
 * parent node points to, so inner arrays come first.
 */
#include "app/menu_tree.h"

namespace mdx::app {

namespace {

using enum MenuCommand;

// A separator has neither text, command nor submenu. The bare None is MenuCommand's, through the
// using enum above.
constexpr MenuNode kSeparator{MenuText::None, None, {}};

// Only the profile rows set the fourth value; MainWindow checks the current one of them through
// checkChoice().
constexpr MenuNode kTray[] = {
    {MenuText::ShowWindow, ShowWindow, {}},
    kSeparator,
    {MenuText::Profile1, SelectProfile1, {}, true},
    {MenuText::Profile2, SelectProfile2, {}, true},
    {MenuText::Profile3, SelectProfile3, {}, true},
    {MenuText::Profile4, SelectProfile4, {}, true},
    {MenuText::Profile5, SelectProfile5, {}, true},
    {MenuText::AppProfiles, AppProfiles, {}},
    kSeparator,
    {MenuText::ExitProgram, ExitProgram, {}},
};

// The event list inserts a mouse button step before or after the selected event.
constexpr MenuNode kBeforeLeft[] = {{MenuText::Down, BeforeLeftDown, {}},
                                    {MenuText::Up, BeforeLeftUp, {}}};
constexpr MenuNode kBeforeRight[] = {{MenuText::Down, BeforeRightDown, {}},
                                     {MenuText::Up, BeforeRightUp, {}}};
constexpr MenuNode kBeforeMiddle[] = {{MenuText::Down, BeforeMiddleDown, {}},
                                      {MenuText::Up, BeforeMiddleUp, {}}};
constexpr MenuNode kBefore[] = {
    {MenuText::LeftButton, None, kBeforeLeft},
    {MenuText::RightButton, None, kBeforeRight},
    {MenuText::MiddleButton, None, kBeforeMiddle},
};
constexpr MenuNode kAfterLeft[] = {{MenuText::Down, AfterLeftDown, {}},
                                   {MenuText::Up, AfterLeftUp, {}}};
constexpr MenuNode kAfterRight[] = {{MenuText::Down, AfterRightDown, {}},
                                    {MenuText::Up, AfterRightUp, {}}};
constexpr MenuNode kAfterMiddle[] = {{MenuText::Down, AfterMiddleDown, {}},
                                     {MenuText::Up, AfterMiddleUp, {}}};
constexpr MenuNode kAfter[] = {
    {MenuText::LeftButton, None, kAfterLeft},
    {MenuText::RightButton, None, kAfterRight},
    {MenuText::MiddleButton, None, kAfterMiddle},
};
// Items 0, 2, 1 lead through AddForward and MiddleButton to BeforeMiddleUp.
constexpr MenuNode kEventList[] = {
    {MenuText::AddForward, None, kBefore},
    {MenuText::AddBackward, None, kAfter},
    {MenuText::ModifyDelay, ModifyDelay, {}},
    {MenuText::Delete, DeleteEvent, {}},
};

}  // namespace

// Each span is made explicitly because the arrays differ in length (10 and 4); as plain arrays
// they would decay to pointers and lose it.
std::span<const MenuNode> menuTree(PopupMenu menu) {
    return menu == PopupMenu::Tray ? std::span<const MenuNode>(kTray)
                                   : std::span<const MenuNode>(kEventList);
}

}  // namespace mdx::app
