#pragma once

// The two-level button function menu without pixels: the rows from the sizes of the mask
// images, which row the pointer is on, what a row stores or opens, where the submenu goes and
// what a paint of either level copies and writes. The Qt windows only turn events into calls.

#include <array>
#include <optional>
#include <string>

#include "macro/macro_store.h"
#include "profile/mouse_profile.h"
#include "skin/hit_test.h"
#include "skin/layout.h"
#include "skin/page_plan.h"

namespace mdx::skin {

constexpr int kNoRow = 255;
// The menu mask is ten rows high and the submenu mask twelve.
constexpr int kMenuMaskRows = 10;
constexpr int kSubMenuMaskRows = 12;
constexpr int kMenuRowCount = 10;

struct MenuGeometry {
    int width = 0;
    int rowHeight = 0;
    int rows = 0;

    // One pixel line below the last row belongs to the window; no rows, no window.
    int height() const { return rows == 0 ? 0 : rows * rowHeight + 1; }
};

// The function menu from the size of its mask.
MenuGeometry menuGeometry(int maskWidth, int maskHeight);
// The submenu with `rows` rows from the size of its mask.
MenuGeometry subMenuGeometry(int maskWidth, int maskHeight, int rows);

// Row 1..rows under a point of the window, or kNoRow (also on the bottom line).
int rowAt(const MenuGeometry& geometry, Point point);
PaintRect rowRect(const MenuGeometry& geometry, int row);

// What the function menu's rows do, from the function table: rows 1-6 store their code, rows
// 7-10 open a submenu (consumer keys, media keys, user macros, constant macros).
std::optional<ButtonFunction> menuRowCode(int row);
bool opensSubMenu(int row);
// Rows of the submenu of menu row `row`: the user macro group offers only the macros there are.
int subMenuRowCount(int row, int userMacroCount);
std::optional<ButtonFunction> subMenuRowCode(int row, int subRow, int userMacroCount);

// What the menus show: the skin's function names and the user macros' names.
struct MenuCaptions {
    const SkinLayouts* layouts = nullptr;
    std::array<std::string, kMaxUserMacros> userMacroNames{};
    int userMacroCount = 0;
};

// Top-left corner of the submenu of menu row `row`, in screen coordinates: beside the menu with
// its last row level with `row`, then moved onto `screen` (to the menu's left when the right has
// no room, up or down as far as needed).
Point subMenuPosition(Point menuTopLeft, const MenuGeometry& menu, const MenuGeometry& subMenu,
                      int row, const LayoutRect& screen);

// Top-left corner of the menu: `wanted`, moved onto `screen` where it reaches past an edge.
Point keptOnScreen(Point wanted, int width, int height, const LayoutRect& screen);

// A paint of the menu (subRowOf 0) or of the submenu of menu row subRowOf: the hovered row from
// the "over" image, or the "down" image while the button is held, then every row's caption,
// red when hovered and white otherwise.
void planMenu(const MenuGeometry& geometry, int hoverRow, bool pressed, const MenuCaptions& names,
              int subRowOf, PagePlan& plan);

}  // namespace mdx::skin
