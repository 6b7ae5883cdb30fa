/*
 * Answers questions about the two menu levels by searching the function table and by integer
 * arithmetic on mask sizes. A geometry is built first; the same value then serves the pointer
 * lookup, the row rectangles and the paint plan, so what is highlighted matches what is hit. Rows
 * count from 1 throughout. Row counts and row codes share one limit on user macros, so a row past
 * that limit has neither a code nor a caption. No state is kept between calls.
 */
#include "skin/function_menu_plan.h"

#include <algorithm>
#include <cstdint>

#include "profile/function_table.h"

namespace mdx::skin {
namespace {

// The first match in table order wins. Rows of the main level are looked up with entry 0, submenu
// rows with entries from 1.
const FunctionInfo* findOffer(Offer offer, int item, int entry) {
    for (const FunctionInfo& info : kFunctionTable) {
        if (info.offer == offer && info.menuItem == item && info.menuEntry == entry) {
            return &info;
        }
    }
    return nullptr;
}

// The rows of a group as the table has them, before the user macros are counted.
int tableRowCount(int row) {
    return static_cast<int>(std::ranges::count_if(kFunctionTable, [row](const FunctionInfo& info) {
        return info.offer == Offer::SubMenu && info.menuItem == row;
    }));
}

// The code whose name a menu row shows: the code it stores or the group it opens.
std::optional<ButtonFunction> menuRowName(int row) {
    const FunctionInfo* info = findOffer(Offer::MainMenu, row, 0);
    if (!info) {
        info = findOffer(Offer::OpensSubMenu, row, 0);
    }
    return info ? std::optional(info->code) : std::nullopt;
}

// The first entry decides for the whole group, so a group's entry 1 must carry the user macro
// caption for its rows to be limited.
bool offersUserMacros(int row) {
    const FunctionInfo* first = findOffer(Offer::SubMenu, row, 1);
    return first && first->caption == Caption::UserMacroName;
}

// Clamps in 64 bits: positions come from the screen and the skin, sizes from images.
std::int32_t clampInto(std::int64_t value, std::int64_t low, std::int64_t high) {
    return static_cast<std::int32_t>(std::max(low, std::min(value, high)));
}

}  // namespace

MenuGeometry menuGeometry(int maskWidth, int maskHeight) {
    // Integer division drops the remainder: a mask 205 pixels high gives rows of 20. A negative
    // size becomes 0, which rowAt answers with kNoRow.
    return {std::max(maskWidth, 0), std::max(maskHeight, 0) / kMenuMaskRows, kMenuRowCount};
}

MenuGeometry subMenuGeometry(int maskWidth, int maskHeight, int rows) {
    return {std::max(maskWidth, 0), std::max(maskHeight, 0) / kSubMenuMaskRows, std::max(rows, 0)};
}

int rowAt(const MenuGeometry& geometry, Point point) {
    // The height test guards the division below. Negative y must be refused here, since division
    // rounds toward zero and y = -5 would land in row 1.
    if (geometry.rowHeight <= 0 || point.x < 0 || point.x >= geometry.width || point.y < 0) {
        return kNoRow;
    }
    // With ten rows of 20 pixels, y = 199 gives row 10, and y = 200, the extra bottom line, gives
    // 11 and so kNoRow.
    const int row = point.y / geometry.rowHeight + 1;
    return row <= geometry.rows ? row : kNoRow;
}

PaintRect rowRect(const MenuGeometry& geometry, int row) {
    return {0, (row - 1) * geometry.rowHeight, geometry.width, geometry.rowHeight};
}

std::optional<ButtonFunction> menuRowCode(int row) {
    if (const FunctionInfo* info = findOffer(Offer::MainMenu, row, 0)) {
        return info->code;
    }
    return std::nullopt;
}

bool opensSubMenu(int row) {
    return findOffer(Offer::OpensSubMenu, row, 0) != nullptr;
}

int subMenuRowCount(int row, int userMacroCount) {
    if (!opensSubMenu(row)) {
        return 0;
    }
    const int rows = tableRowCount(row);
    // The clamp keeps the count within the rows the table has, whatever number of macros is passed
    // in.
    return offersUserMacros(row) ? std::clamp(userMacroCount, 0, rows) : rows;
}

std::optional<ButtonFunction> subMenuRowCode(int row, int subRow, int userMacroCount) {
    // Checked before the table, which also has entries for macro rows beyond userMacroCount.
    if (subRow < 1 || subRow > subMenuRowCount(row, userMacroCount)) {
        return std::nullopt;
    }
    if (const FunctionInfo* info = findOffer(Offer::SubMenu, row, subRow)) {
        return info->code;
    }
    return std::nullopt;
}

Point subMenuPosition(Point menuTopLeft, const MenuGeometry& menu, const MenuGeometry& subMenu,
                      int row, const LayoutRect& screen) {
    // Widened before adding, so a menu near the 32-bit limit cannot overflow.
    std::int64_t x = std::int64_t{menuTopLeft.x} + menu.width;
    if (x + subMenu.width > screen.right) {
        x = std::int64_t{menuTopLeft.x} - subMenu.width;
    }
    // For row 8, three submenu rows and a row height of 20, the top is (8 - 3) * 20 = 100 below
    // the menu's, level with row 6, so the third submenu row meets row 8 when both levels have
    // equal row heights.
    const std::int64_t y =
        menuTopLeft.y + std::int64_t{row - subMenu.rows} * std::int64_t{menu.rowHeight};
    return keptOnScreen({clampInto(x, INT32_MIN, INT32_MAX), clampInto(y, INT32_MIN, INT32_MAX)},
                        subMenu.width, subMenu.height(), screen);
}

Point keptOnScreen(Point wanted, int width, int height, const LayoutRect& screen) {
    // The right and bottom edges first, so a window larger than the screen shows its top left.
    const std::int64_t x = std::max<std::int64_t>(
        std::min<std::int64_t>(wanted.x, std::int64_t{screen.right} - width), screen.left);
    const std::int64_t y = std::max<std::int64_t>(
        std::min<std::int64_t>(wanted.y, std::int64_t{screen.bottom} - height), screen.top);
    // The casts lose nothing: each result lies between the screen's near edge and the larger of
    // that edge and the wanted position.
    return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

void planMenu(const MenuGeometry& geometry, int hoverRow, bool pressed, const MenuCaptions& names,
              int subRowOf, PagePlan& plan) {
    // The plan is refilled, not extended, so the caller can reuse one object for each paint.
    plan.ops.clear();
    plan.captions.clear();
    if (hoverRow >= 1 && hoverRow <= geometry.rows) {
        plan.ops.emplace_back(
            CopyOp{pressed ? ImageSource::Down : ImageSource::Over, rowRect(geometry, hoverRow)});
    }
    for (int row = 1; row <= geometry.rows; ++row) {
        const std::optional<ButtonFunction> code =
            subRowOf == 0 ? menuRowName(row) : subMenuRowCode(subRowOf, row, names.userMacroCount);
        // A row without a code, or a menu without layouts, gets no caption; the hover image above
        // is still copied.
        if (!code || !names.layouts) {
            continue;
        }
        plan.captions.push_back({buttonCaption(*names.layouts, names.userMacroNames, *code),
                                 rowRect(geometry, row), CaptionAlign::Centre,
                                 row == hoverRow ? kHoverCaptionColour : kCaptionColour});
    }
}

}  // namespace mdx::skin
