/*
 * Holds the geometry, texts and looks of the skin's windows as tables and turns them into one
 * LayoutDesign per layout file. Each page has a function that lists its entries; denseSection or
 * sparseSection turns these into sections, and buildDesigns puts the sections together in file
 * order. The result is built on the first call of layoutDesigns and shared from then on, and the
 * accessors below it only look things up. They depend on two orders: designs follow the values of
 * LayoutFile, and the section of clickable areas comes first in its design.
 */
#include "design.h"

#include <map>
#include <stdexcept>

namespace skingen {
namespace {

using mdx::skin::LayoutFile;

// One row of a design table. The glyph comes last and has a default, so only rows that draw one
// need to name it. The texts are string literals, which makes copying an entry cheap and leaves
// nothing to free.
struct Entry {
    int key;
    const char* name;
    QRect rect;
    const char* english;
    const char* chinese;
    Look look;
    Glyph glyph = Glyph::None;
};

// Areas shared by every page: main areas 0-19.
const std::vector<Entry>& commonEntries() {
    // Built once and handed out by reference. Keys 0 to 19 are taken here, so a page that starts
    // from this list must number its own entries from 20.
    static const std::vector<Entry> entries{
        {0, "save", {24, 494, 156, 36}, "Save", "保存", Look::Button},
        {1, "profiles", {24, 64, 156, 28}, "PROFILES", "配置文件", Look::Label},
        {2, "hide", {672, 14, 28, 24}, "", "", Look::Icon, Glyph::Hide},
        {3, "apply", {24, 538, 156, 38}, "Apply", "应用", Look::Accent},
        {4, "profile1", {24, 100, 156, 34}, "Profile 1", "配置 1", Look::Button},
        {5, "profile2", {24, 142, 156, 34}, "Profile 2", "配置 2", Look::Button},
        {6, "profile3", {24, 184, 156, 34}, "Profile 3", "配置 3", Look::Button},
        {7, "profile4", {24, 226, 156, 34}, "Profile 4", "配置 4", Look::Button},
        {8, "profile5", {24, 268, 156, 34}, "Profile 5", "配置 5", Look::Button},
        {9, "tab_main", {200, 62, 190, 32}, "BUTTONS & DPI", "按键与DPI", Look::Tab},
        {10, "tab_advanced", {396, 62, 190, 32}, "MACROS & SPEED", "宏与速度", Look::Tab},
        {11, "tab_lighting", {592, 62, 190, 32}, "LIGHTING", "灯光", Look::Tab},
        {12, "minimise", {704, 14, 28, 24}, "", "", Look::Icon, Glyph::Minimise},
        {13, "close", {736, 14, 28, 24}, "", "", Look::Icon, Glyph::Close},
        {14, "import", {24, 322, 156, 32}, "Import", "导入配置", Look::Button},
        {15, "export", {24, 360, 156, 32}, "Export", "导出配置", Look::Button},
        {16, "defaults", {24, 398, 156, 32}, "Defaults", "恢复默认", Look::Button},
        {17, "chinese", {584, 14, 40, 24}, "CN", "中文", Look::Toggle},
        {18, "english", {626, 14, 40, 24}, "EN", "英文", Look::Toggle},
        {19, "title", {40, 14, 280, 24}, "MIRODEX R520V", "米罗德 R520V", Look::Label},
    };
    return entries;
}

// Row b of the button list starts at 130 + 32 * b. The last row, b = 7, starts at 354 and ends at
// 382 with its height of 28, inside the panel that ends at 388.
constexpr int kButtonRowTop = 130;
constexpr int kButtonRowStep = 32;
// Stage s starts at 430 + 36 * s, so the fourth row runs from 538 to 568, inside the panel that
// ends at 580.
constexpr int kStageRowTop = 430;
constexpr int kStageRowStep = 36;
// Cells are 35 wide with a step of 37, which leaves a gap of 2. The twelfth starts at 334 + 37 *
// 11 = 741 and ends at 776; a wider step soon runs over the panel's edge at 788.
constexpr int kGridLeft = 334;
constexpr int kGridStep = 37;

// Starts from a copy of the shared entries, so the static list stays unchanged. The numbering has
// holes at 44, 45, 58 to 65 and 114, which denseSection fills with unused areas.
std::vector<Entry> mainEntries() {
    std::vector<Entry> entries = commonEntries();
    const auto add = [&](Entry entry) { entries.push_back(entry); };
    add({20, "buttons_title", {200, 104, 250, 22}, "BUTTON FUNCTIONS", "按键功能", Look::Label});
    add({21, "dpi_title", {200, 392, 250, 22}, "DPI STAGES", "DPI 档位", Look::Label});
    add({22, "dpi_on_title", {194, 412, 36, 16}, "ON", "启用", Look::Label});
    add({23, "dpi_active_title", {230, 412, 100, 16}, "ACTIVE", "当前档位", Look::Label});
    add({24, "wheel_title", {456, 330, 80, 28}, "WHEEL", "滚轮", Look::Label});
    // Digits read the same in both languages, so one table serves for both texts.
    static const std::array<const char*, 8> kNumbers{"1", "2", "3", "4", "5", "6", "7", "8"};
    // One pass adds two areas of the same row under separate runs of keys. Button index 2 gets its
    // function field as key 27 and its number as key 35, both at y = 194.
    for (int b = 0; b < 8; ++b) {
        const int y = kButtonRowTop + kButtonRowStep * b;
        add({25 + b, "button_function", {232, y, 212, 28}, "", "", Look::Field});
        add({33 + b, "button_number", {200, y, 28, 28}, kNumbers[b], kNumbers[b], Look::Badge});
    }
    add({41, "wheel_standard", {540, 330, 118, 28}, "Standard", "标准", Look::Button});
    add({42, "wheel_reversed", {664, 330, 118, 28}, "Reversed", "反向", Look::Button});
    add({43,
         "hint",
         {456, 362, 328, 22},
         "Click a function to change it",
         "点击功能名称可更改按键功能",
         Look::Label});
    static const std::array<const char*, 4> kStageEn{"STAGE 1", "STAGE 2", "STAGE 3", "STAGE 4"};
    static const std::array<const char*, 4> kStageCn{"档位 1", "档位 2", "档位 3", "档位 4"};
    // Each stage takes one key from each of three runs: s = 2 gives 48, 52 and 56 at y = 502. The
    // 24-high boxes are moved down by 3 to sit in the middle of the 30-high row.
    for (int s = 0; s < 4; ++s) {
        const int y = kStageRowTop + kStageRowStep * s;
        add({46 + s, "dpi_enable", {200, y + 3, 24, 24}, "", "", Look::Check});
        add({50 + s, "dpi_stage", {260, y, 70, 30}, kStageEn[s], kStageCn[s], Look::Label});
        add({54 + s, "dpi_select", {234, y + 3, 24, 24}, "", "", Look::Radio});
        for (int v = 0; v < 12; ++v) {
            // The keys run through all twelve cells of a stage before the next stage begins. Stage
            // index 1 with cell 5 is 66 + 12 + 5 = 83, at x = 519 and y = 466. The last key is
            // 113.
            add({66 + 12 * s + v,
                 "dpi_step",
                 {kGridLeft + kGridStep * v, y, 35, 30},
                 "",
                 "",
                 Look::DpiCell});
        }
    }
    // The mouse picture: zones of buttons 0-7, lit while their function is pointed at.
    add({115, "picture_left", {564, 116, 47, 84}, "", "", Look::Zone});
    // The key is 115 plus the button index, so a zone must keep its place in this sequence when
    // its rectangle is moved.
    add({116, "picture_right", {625, 116, 47, 84}, "", "", Look::Zone});
    add({117, "picture_wheel", {612, 124, 12, 32}, "", "", Look::Zone});
    add({118, "picture_side_front", {545, 214, 12, 32}, "", "", Look::Zone});
    add({119, "picture_side_rear", {545, 250, 12, 32}, "", "", Look::Zone});
    add({120, "picture_dpi_up", {612, 162, 12, 14}, "", "", Look::Zone});
    add({121, "picture_dpi_down", {612, 180, 12, 14}, "", "", Look::Zone});
    add({122, "picture_top", {604, 204, 28, 12}, "", "", Look::Zone});
    return entries;
}

// Numbered from 0 again and without the shared entries, since these keys belong to another layout
// file. Keys 6 to 8 have no entry and become unused areas.
std::vector<Entry> colourEntries() {
    return {
        {0, "led_breathing", {200, 130, 200, 34}, "Breathing", "呼吸", Look::Button},
        {1, "led_flashing", {200, 172, 200, 34}, "Flashing", "闪烁", Look::Button},
        {2, "led_steady", {200, 214, 200, 34}, "Steady", "常亮", Look::Button},
        {3, "led_off", {200, 256, 200, 34}, "Off", "关闭", Look::Button},
        {4, "led_title", {200, 104, 200, 22}, "LIGHTING MODE", "灯光模式", Look::Label},
        {5, "dpi_title", {200, 306, 200, 22}, "CURRENT DPI", "当前 DPI", Look::Label},
        {9, "dpi_value", {200, 332, 200, 40}, "", "", Look::Display},
        {10, "preview_title", {416, 104, 368, 22}, "PREVIEW", "效果预览", Look::Label},
        {11, "preview", {416, 130, 368, 300}, "", "", Look::Preview},
        {12,
         "hint",
         {200, 446, 584, 22},
         "The preview follows the lighting last applied",
         "预览显示最近一次应用的灯光模式",
         Look::Label},
    };
}

// Has its own numbering from 0, like the colour page. The literal list leaves out 8 to 27, which
// the loop at the end adds; 36, 37 and 39 to 42 stay unused.
std::vector<Entry> advancedEntries() {
    std::vector<Entry> entries{
        {0, "macro_import", {200, 420, 74, 28}, "Import", "导入", Look::Button},
        {1, "macro_export", {282, 420, 74, 28}, "Export", "导出", Look::Button},
        {2, "macro_new", {200, 386, 74, 28}, "New", "新建", Look::Button},
        {3, "macro_delete", {282, 386, 74, 28}, "Delete", "删除", Look::Button},
        {4, "macro_record", {364, 386, 80, 28}, "Record", "录制", Look::Button},
        {5, "macro_save", {452, 386, 80, 28}, "Save", "保存", Look::Button},
        {6, "macro_repeat", {364, 420, 80, 28}, "Repeat", "循环", Look::Button},
        {7, "macro_mode", {200, 454, 332, 28}, "Repeat while held", "按住时循环播放", Look::Button},
        {28, "pointer_title", {548, 104, 236, 22}, "POINTER SPEED", "指针速度", Look::Label},
        {29, "wheel_title", {548, 170, 236, 22}, "SCROLL LINES", "滚动行数", Look::Label},
        {30, "fire_bar", {548, 262, 236, 20}, "", "", Look::Track},
        {31, "fire_up", {744, 290, 40, 28}, "+", "+", Look::Button},
        {32, "fire_down", {548, 290, 40, 28}, "-", "-", Look::Button},
        {33, "fire_value", {592, 290, 148, 28}, "", "", Look::Display},
        {34, "macro_title", {200, 104, 332, 22}, "MACROS", "宏", Look::Label},
        {35, "fire_title", {548, 236, 236, 22}, "FIRE INTERVAL", "连发间隔", Look::Label},
        {38,
         "speed_hint",
         {548, 336, 236, 22},
         "Speeds apply desktop-wide",
         "速度设置作用于整个桌面",
         Look::Label},
        {43, "key_down_count", {364, 352, 80, 26}, "", "", Look::Display},
        {44, "key_up_count", {452, 352, 80, 26}, "", "", Look::Display},
    };
    static const std::array<const char*, 10> kSteps{"1", "2", "3", "4", "5",
                                                    "6", "7", "8", "9", "10"};
    // Two scales of ten steps: the pointer takes keys 8 to 17 and the wheel 18 to 27. The last
    // step starts at 548 + 24 * 9 = 764 and ends at 784, level with the right edge of the titles
    // above.
    for (int i = 0; i < 10; ++i) {
        entries.push_back(
            {8 + i, "pointer_step", {548 + 24 * i, 130, 20, 28}, kSteps[i], kSteps[i], Look::Step});
        entries.push_back(
            {18 + i, "wheel_step", {548 + 24 * i, 196, 20, 28}, kSteps[i], kSteps[i], Look::Step});
    }
    return entries;
}

// These keys belong to a section of their own, so 3 and 4 do not clash with the delete and record
// buttons. The count field stands at x = 452, just right of the repeat button.
std::vector<Entry> advancedEditEntries() {
    return {{3, "repeat_count", {452, 420, 80, 28}, "", "", Look::Well},
            {4, "macro_name", {200, 352, 156, 26}, "", "", Look::Well}};
}

// Both lists have the same top and height, so they line up side by side. Their keys start at 1,
// which is one reason this section is not built as a dense one.
std::vector<Entry> advancedListEntries() {
    return {{1, "macro_list", {200, 130, 156, 214}, "", "", Look::Well},
            {2, "event_list", {364, 130, 168, 214}, "", "", Look::Well}};
}

// Coordinates are relative to the small warning window, 420 wide and 200 high. The buttons cover
// 70 to 190 and 230 to 350, which leaves 70 free on either side.
std::vector<Entry> warningEntries() {
    return {
        {0, "confirm", {70, 136, 120, 36}, "OK", "确定", Look::Button},
        {1, "cancel", {230, 136, 120, 36}, "Cancel", "取消", Look::Button},
        {2,
         "message",
         {20, 70, 380, 48},
         "Change the only left-click button?",
         "确定要更改唯一的左键功能吗？",
         Look::Message},
    };
}

// Every key from 0 to count - 1; keys without an entry are unused.
Section denseSection(const char* name, const std::vector<Entry>& entries, int count) {
    // Sorts the entries by key without copying them. The pointers stay valid because the caller's
    // vector outlives the call and is not changed in it.
    std::map<int, const Entry*> byKey;
    for (const Entry& entry : entries) {
        // emplace reports false when the key is already there, so one condition catches a negative
        // key, one past the end and a repeated one. These are mistakes in the tables above, so the
        // build of the designs stops with an exception instead of dropping an area.
        if (entry.key < 0 || entry.key >= count || !byKey.emplace(entry.key, &entry).second) {
            throw std::logic_error("skin design: bad or repeated key in " + std::string(name));
        }
    }
    Section section{name, {}};
    // Adds exactly one area per key in rising order, so an area's position equals its key. area()
    // relies on this when it uses the key as an index.
    for (int key = 0; key < count; ++key) {
        const auto found = byKey.find(key);
        if (found == byKey.end()) {
            section.areas.push_back({key, "unused", {}, "", "", Look::None});
            continue;
        }
        const Entry& e = *found->second;
        section.areas.push_back({key, e.name, e.rect, e.english, e.chinese, e.look, e.glyph});
    }
    return section;
}

// Keeps the entries in the order of the list, with no filling and no check for repeated keys.
// Position and key differ here: repeat_count has key 3 but stands at index 0, so an area must be
// found by comparing keys.
Section sparseSection(const char* name, const std::vector<Entry>& entries) {
    Section section{name, {}};
    for (const Entry& e : entries) {
        section.areas.push_back({e.key, e.name, e.rect, e.english, e.chinese, e.look, e.glyph});
    }
    return section;
}

// Carries just texts, with empty names and rectangles. It begins at code 1 because entry 0 of the
// table is blank, so code 5 stands at index 4 of the section.
Section functionSection() {
    Section section{"FUN_STRING", {}};
    const auto& names = functionNames();
    for (int code = 1; code < mdx::skin::kFunctionNameCount; ++code) {
        section.areas.push_back({code, "", {}, names[code].english, names[code].chinese});
    }
    return section;
}

// The order of the designs must match the numeric values of LayoutFile, because layoutDesign uses
// the value as an index. Within a design BUTTONPOS has to stay first, as buttonAreas takes the
// first section without looking at its name.
std::array<LayoutDesign, mdx::skin::kLayoutFileCount> buildDesigns() {
    return {{
        {LayoutFile::Main,
         {denseSection("BUTTONPOS", mainEntries(), mdx::skin::kMainAreaCount), functionSection()}},
        {LayoutFile::Colour,
         {denseSection("BUTTONPOS", colourEntries(), mdx::skin::kColourAreaCount)}},
        {LayoutFile::Advanced,
         {denseSection("BUTTONPOS", advancedEntries(), mdx::skin::kAdvancedAreaCount),
          sparseSection("EDIT", advancedEditEntries()),
          sparseSection("MACRODISPLAY", advancedListEntries())}},
        {LayoutFile::Warning,
         {denseSection("BUTTONPOS", warningEntries(), mdx::skin::kWarningAreaCount)}},
    }};
}

}  // namespace

// The window's shape, 800 by 600, listed clockwise from the left edge. The upper corners are cut
// by 24 and the lower ones by 40, and the top edge has a notch 8 deep that begins at x = 330 and
// ends at 470.
QPolygon mainOutline() {
    return QPolygon({{0, 24},
                     {24, 0},
                     {330, 0},
                     {338, 8},
                     {462, 8},
                     {470, 0},
                     {776, 0},
                     {800, 24},
                     {800, 560},
                     {760, 600},
                     {40, 600},
                     {0, 560}});
}

// The same style for the warning window, 420 by 200 with all four corners cut by 16.
// warningEntries places its areas within this size.
QPolygon warningOutline() {
    return QPolygon(
        {{0, 16}, {16, 0}, {404, 0}, {420, 16}, {420, 184}, {404, 200}, {16, 200}, {0, 184}});
}

// The first call builds the designs, and C++ lets one thread do so while others wait. References
// into the result stay valid until the program ends. If a table is faulty, the exception comes out
// of this call.
const std::array<LayoutDesign, mdx::skin::kLayoutFileCount>& layoutDesigns() {
    static const auto designs = buildDesigns();
    return designs;
}

// The index is not checked, so file must be one of the values buildDesigns has an entry for.
const LayoutDesign& layoutDesign(LayoutFile file) {
    return layoutDesigns()[static_cast<int>(file)];
}

// The first section is the dense one in each design, so callers may use a key as an index into the
// result.
const std::vector<Area>& buttonAreas(LayoutFile file) {
    return layoutDesign(file).sections.front().areas;
}

// at() throws std::out_of_range for a key outside the section. A key in one of the gaps is no
// error: it returns the area named "unused" with an empty rectangle.
const Area& area(LayoutFile file, int key) {
    return buttonAreas(file).at(key);
}

// The position in the table is the function code, so 4 is Back and 21 is Web Home. Codes without a
// function keep a row of their own; removing one would shift the names of all codes after it. A
// row missing at the end would still compile and leave the last element empty.
const std::array<FunctionName, mdx::skin::kFunctionNameCount>& functionNames() {
    static const std::array<FunctionName, mdx::skin::kFunctionNameCount> names{{
        {"", ""},
        {"Left Click", "左键"},
        {"Right Click", "右键"},
        {"Middle Click", "中键"},
        {"Back", "后退"},
        {"Forward", "前进"},
        {"DPI Cycle", "DPI 循环"},
        {"Mouse Functions", "鼠标功能"},
        {"Multimedia", "多媒体"},
        {"User Macros", "用户宏"},
        {"Preset Macros", "预设宏"},
        {"Fire Key", "连发键"},
        {"Double Click", "双击"},
        {"Lighting Switch", "灯光切换"},
        {"Report Rate", "回报率切换"},
        {"DPI Down", "DPI 减"},
        {"DPI Up", "DPI 加"},
        {"Button Off", "按键关闭"},
        {"Not Used", "未使用"},
        {"Not Used", "未使用"},
        {"Not Used", "未使用"},
        {"Web Home", "网页主页"},
        {"Media Player", "媒体播放器"},
        {"E-mail", "电子邮件"},
        {"Volume Up", "音量加"},
        {"Volume Down", "音量减"},
        {"Previous Track", "上一曲"},
        {"Next Track", "下一曲"},
        {"Mute", "静音"},
        {"Play/Pause", "播放/暂停"},
        {"Calculator", "计算器"},
        {"Preset Macro 1", "预设宏 1"},
        {"Preset Macro 2", "预设宏 2"},
        {"Preset Macro 3", "预设宏 3"},
        {"Preset Macro 4", "预设宏 4"},
        {"Preset Macro 5", "预设宏 5"},
        {"Preset Macro 6", "预设宏 6"},
        {"Preset Macro 7", "预设宏 7"},
        {"Preset Macro 8", "预设宏 8"},
        {"Open Calculator", "打开计算器"},
        {"Open Terminal", "打开终端"},
        {"User Macro 1", "用户宏 1"},
        {"User Macro 2", "用户宏 2"},
        {"User Macro 3", "用户宏 3"},
        {"User Macro 4", "用户宏 4"},
        {"User Macro 5", "用户宏 5"},
        {"User Macro 6", "用户宏 6"},
        {"User Macro 7", "用户宏 7"},
        {"User Macro 8", "用户宏 8"},
        {"User Macro 9", "用户宏 9"},
        {"User Macro 10", "用户宏 10"},
        {"User Macro 11", "用户宏 11"},
        {"User Macro 12", "用户宏 12"},
        {"Not Used", "未使用"},
        {"Not Used", "未使用"},
    }};
    return names;
}

// The column at the left, from x = 12 to 188. The shared buttons span 24 to 180, so they lie
// inside it with a margin.
std::vector<Panel> commonPanels() {
    return {{{12, 56, 176, 530}}};
}

// Gives just the panels that belong to the page itself, and the shared column comes from
// commonPanels. A panel must enclose the areas drawn on it, so moving entries in the tables may
// mean changing these numbers too: the DPI grid, for example, ends at x = 776 in a panel that ends
// at 788.
std::vector<Panel> pagePanels(LayoutFile file) {
    switch (file) {
        case LayoutFile::Main:
            return {{{194, 100, 256, 288}}, {{454, 100, 334, 288}}, {{194, 390, 594, 190}}};
        case LayoutFile::Advanced:
            return {{{194, 100, 346, 390}}, {{544, 100, 244, 268}}};
        case LayoutFile::Colour:
            return {{{194, 100, 212, 280}}, {{410, 100, 378, 338}}};
        case LayoutFile::Warning:
            break;
    }
    // Reached for the warning window, which has no panels, and for a value outside the
    // enumeration.
    return {};
}

}  // namespace skingen
