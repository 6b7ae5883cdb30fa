#include "app/menu_resources.h"

namespace mdx::app {

namespace {

// Tray menus.
constexpr MenuNode kTrayEnglishItems[] = {
    {"Show Window", kCmdShowWindowEnglish, {}},
    {"Exit Driver", kCmdExitDriverEnglish, {}},
};
constexpr MenuNode kTrayEnglish[] = {{"Menu_Tray", 0, kTrayEnglishItems}};

constexpr MenuNode kTrayChineseItems[] = {
    {"显示窗口   ", kCmdShowWindowChinese, {}},
    {"关闭驱动", kCmdExitDriverChinese, {}},
};
constexpr MenuNode kTrayChinese[] = {{"托盘菜单", 0, kTrayChineseItems}};

// Macro list context menu, English: insert a mouse button step before or after the selected
// event, edit its delay, delete it.
constexpr MenuNode kEnForwardLeft[] = {{"Down ", 32802, {}}, {"Up", 32803, {}}};
constexpr MenuNode kEnForwardRight[] = {{"Down", 32804, {}}, {"Up", 32805, {}}};
constexpr MenuNode kEnForwardMid[] = {{"Down", 32806, {}}, {"Up", 32807, {}}};
constexpr MenuNode kEnForward[] = {
    {"Left Button", 0, kEnForwardLeft},
    {"Right Button", 0, kEnForwardRight},
    {"Mid Button", 0, kEnForwardMid},
};
constexpr MenuNode kEnBackwardLeft[] = {{"Down ", 32809, {}}, {"Up", 32810, {}}};
constexpr MenuNode kEnBackwardRight[] = {{"Down", 32811, {}}, {"Up", 32812, {}}};
constexpr MenuNode kEnBackwardMid[] = {{"Down", 32813, {}}, {"Up", 32814, {}}};
constexpr MenuNode kEnBackward[] = {
    {"Left Button", 0, kEnBackwardLeft},
    {"Right Button", 0, kEnBackwardRight},
    {"Mid Button", 0, kEnBackwardMid},
};
constexpr MenuNode kMacroEnglishItems[] = {
    {"Add Forward", 0, kEnForward},
    {"Add Backward", 0, kEnBackward},
    {"Modify Delay", 32780, {}},
    {"Delete", 32781, {}},
};
constexpr MenuNode kMacroEnglish[] = {{"Menu_Macro", 0, kMacroEnglishItems}};

// The same menu in Chinese.
constexpr MenuNode kCnForwardLeft[] = {{"向下    ", 32817, {}}, {"向上", 32818, {}}};
constexpr MenuNode kCnForwardRight[] = {{"向下    ", 32820, {}}, {"向上", 32821, {}}};
constexpr MenuNode kCnForwardMid[] = {{"向下    ", 32823, {}}, {"向上", 32824, {}}};
constexpr MenuNode kCnForward[] = {
    {"左键    ", 0, kCnForwardLeft},
    {"右键", 0, kCnForwardRight},
    {"中键", 0, kCnForwardMid},
};
constexpr MenuNode kCnBackwardLeft[] = {{"向下  ", 32829, {}}, {"向上", 32830, {}}};
constexpr MenuNode kCnBackwardRight[] = {{"向下   ", 32831, {}}, {"向上", 32832, {}}};
constexpr MenuNode kCnBackwardMid[] = {{"向下   ", 32833, {}}, {"向上", 32834, {}}};
constexpr MenuNode kCnBackward[] = {
    {"左键   ", 0, kCnBackwardLeft},
    {"右键   ", 0, kCnBackwardRight},
    {"中键   ", 0, kCnBackwardMid},
};
constexpr MenuNode kMacroChineseItems[] = {
    {"项前插入    ", 0, kCnForward},
    {"项后插入", 0, kCnBackward},
    {"修改延迟", 32835, {}},
    {"删除", 32836, {}},
};
constexpr MenuNode kMacroChinese[] = {{"宏菜单", 0, kMacroChineseItems}};

struct MenuResource {
    int id;
    std::span<const MenuNode> menu;
};

constexpr MenuResource kMenuResources[] = {
    {kMacroMenuEnglish, kMacroEnglish},
    {kTrayMenuEnglish, kTrayEnglish},
    {kMacroMenuChinese, kMacroChinese},
    {kTrayMenuChinese, kTrayChinese},
};

}  // namespace

std::span<const MenuNode> menuResource(int id) {
    for (const MenuResource& resource : kMenuResources) {
        if (resource.id == id) {
            return resource.menu;
        }
    }
    return {};
}

}  // namespace mdx::app
