/*
 * Holds the menus as constant tables and finds one by its number. Items are arrays of nodes, and a
 * node that opens a submenu points to another array, so the tables are written from the innermost
 * level outwards. The outermost array of each menu has a single node, whose submenu is the popup
 * to show. Each language names its own commands, so the texts and commands of a table belong
 * together. Nothing is allocated or copied: a lookup returns a view of these arrays.
 */
#include "app/menu_resources.h"

namespace mdx::app {

namespace {

// Tray menus.
constexpr MenuNode kTrayEnglishItems[] = {
    {"Show Window", MenuCommand::ShowWindowEnglish, {}},
    {"Exit Driver", MenuCommand::ExitDriverEnglish, {}},
};
// The bar's one node. menuResource(157)[0].submenu is kTrayEnglishItems, whose first item is "Show
// Window".
constexpr MenuNode kTrayEnglish[] = {{"Menu_Tray", MenuCommand::None, kTrayEnglishItems}};

// The blanks after the first text are part of it and widen the item; trimming them changes the
// menu's size.
constexpr MenuNode kTrayChineseItems[] = {
    {"显示窗口   ", MenuCommand::ShowWindowChinese, {}},
    {"关闭驱动", MenuCommand::ExitDriverChinese, {}},
};
constexpr MenuNode kTrayChinese[] = {{"托盘菜单", MenuCommand::None, kTrayChineseItems}};

// Macro list context menu, English: insert a mouse button step before or after the selected
// event, edit its delay, delete it.
constexpr MenuNode kEnForwardLeft[] = {{"Down ", MenuCommand::BeforeLeftDownEnglish, {}},
                                       {"Up", MenuCommand::BeforeLeftUpEnglish, {}}};
constexpr MenuNode kEnForwardRight[] = {{"Down", MenuCommand::BeforeRightDownEnglish, {}},
                                        {"Up", MenuCommand::BeforeRightUpEnglish, {}}};
constexpr MenuNode kEnForwardMid[] = {{"Down", MenuCommand::BeforeMiddleDownEnglish, {}},
                                      {"Up", MenuCommand::BeforeMiddleUpEnglish, {}}};
// These nodes carry no command of their own: choosing happens one level down, at Down or Up.
constexpr MenuNode kEnForward[] = {
    {"Left Button", MenuCommand::None, kEnForwardLeft},
    {"Right Button", MenuCommand::None, kEnForwardRight},
    {"Mid Button", MenuCommand::None, kEnForwardMid},
};
constexpr MenuNode kEnBackwardLeft[] = {{"Down ", MenuCommand::AfterLeftDownEnglish, {}},
                                        {"Up", MenuCommand::AfterLeftUpEnglish, {}}};
constexpr MenuNode kEnBackwardRight[] = {{"Down", MenuCommand::AfterRightDownEnglish, {}},
                                         {"Up", MenuCommand::AfterRightUpEnglish, {}}};
constexpr MenuNode kEnBackwardMid[] = {{"Down", MenuCommand::AfterMiddleDownEnglish, {}},
                                       {"Up", MenuCommand::AfterMiddleUpEnglish, {}}};
// "Backward" means after the selected event, so this branch leads to the After commands and
// kEnForward to the Before ones.
constexpr MenuNode kEnBackward[] = {
    {"Left Button", MenuCommand::None, kEnBackwardLeft},
    {"Right Button", MenuCommand::None, kEnBackwardRight},
    {"Mid Button", MenuCommand::None, kEnBackwardMid},
};
constexpr MenuNode kMacroEnglishItems[] = {
    {"Add Forward", MenuCommand::None, kEnForward},
    {"Add Backward", MenuCommand::None, kEnBackward},
    {"Modify Delay", MenuCommand::ModifyDelayEnglish, {}},
    {"Delete", MenuCommand::DeleteEventEnglish, {}},
};
// From menuResource(154)[0].submenu, items 0, 1 and 0 lead through Add Forward and Right Button to
// Down, which is BeforeRightDownEnglish.
constexpr MenuNode kMacroEnglish[] = {{"Menu_Macro", MenuCommand::None, kMacroEnglishItems}};

// The same menu in Chinese.
constexpr MenuNode kCnForwardLeft[] = {{"向下    ", MenuCommand::BeforeLeftDownChinese, {}},
                                       {"向上", MenuCommand::BeforeLeftUpChinese, {}}};
constexpr MenuNode kCnForwardRight[] = {{"向下    ", MenuCommand::BeforeRightDownChinese, {}},
                                        {"向上", MenuCommand::BeforeRightUpChinese, {}}};
constexpr MenuNode kCnForwardMid[] = {{"向下    ", MenuCommand::BeforeMiddleDownChinese, {}},
                                      {"向上", MenuCommand::BeforeMiddleUpChinese, {}}};
// Same order as kEnForward: left, right, middle. Only the first text has trailing blanks.
constexpr MenuNode kCnForward[] = {
    {"左键    ", MenuCommand::None, kCnForwardLeft},
    {"右键", MenuCommand::None, kCnForwardRight},
    {"中键", MenuCommand::None, kCnForwardMid},
};
constexpr MenuNode kCnBackwardLeft[] = {{"向下  ", MenuCommand::AfterLeftDownChinese, {}},
                                        {"向上", MenuCommand::AfterLeftUpChinese, {}}};
constexpr MenuNode kCnBackwardRight[] = {{"向下   ", MenuCommand::AfterRightDownChinese, {}},
                                         {"向上", MenuCommand::AfterRightUpChinese, {}}};
constexpr MenuNode kCnBackwardMid[] = {{"向下   ", MenuCommand::AfterMiddleDownChinese, {}},
                                       {"向上", MenuCommand::AfterMiddleUpChinese, {}}};
constexpr MenuNode kCnBackward[] = {
    {"左键   ", MenuCommand::None, kCnBackwardLeft},
    {"右键   ", MenuCommand::None, kCnBackwardRight},
    {"中键   ", MenuCommand::None, kCnBackwardMid},
};
// The first two items open submenus and have no command; the last two have a command and an empty
// submenu.
constexpr MenuNode kMacroChineseItems[] = {
    {"项前插入    ", MenuCommand::None, kCnForward},
    {"项后插入", MenuCommand::None, kCnBackward},
    {"修改延迟", MenuCommand::ModifyDelayChinese, {}},
    {"删除", MenuCommand::DeleteEventChinese, {}},
};
// From menuResource(161)[0].submenu, items 1, 2 and 1 lead to AfterMiddleUpChinese.
constexpr MenuNode kMacroChinese[] = {{"宏菜单", MenuCommand::None, kMacroChineseItems}};

// The span does not own its nodes; it stays valid because the tables last as long as the program.
struct MenuResource {
    int id;
    std::span<const MenuNode> menu;
};

// Rows are found by id, so their order is free, but each id may appear only once: the first match
// wins.
constexpr MenuResource kMenuResources[] = {
    {kMacroMenuEnglish, kMacroEnglish},
    {kTrayMenuEnglish, kTrayEnglish},
    {kMacroMenuChinese, kMacroChinese},
    {kTrayMenuChinese, kTrayChinese},
};

}  // namespace

// Looks through the rows in turn: 161 passes 154 and 157 and matches the third row. An id without
// a row gives an empty span, so callers must check before taking the first node.
std::span<const MenuNode> menuResource(int id) {
    for (const MenuResource& resource : kMenuResources) {
        if (resource.id == id) {
            return resource.menu;
        }
    }
    return {};
}

}  // namespace mdx::app
