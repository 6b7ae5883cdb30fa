#pragma once

// The one description of the skin: every area of every layout with its rectangle, its captions
// in both languages and how it looks, the decorative panels, the window outlines and the
// function names. The images and the layout files are both made from it.

#include <QPolygon>
#include <QRect>
#include <array>
#include <string>
#include <vector>

#include "skin/layout.h"

namespace skingen {

enum class Look {
    None,     // an unused entry: zero rectangle, nothing drawn
    Label,    // a caption only, the same in every image
    Button,   // push button
    Accent,   // push button in the accent colour
    Tab,      // page tab
    Toggle,   // small segmented switch (language)
    Icon,     // window button with a drawn glyph
    Field,    // function field with a drop-down chevron
    Badge,    // button number
    Check,    // enable box
    Radio,    // current-stage selector
    DpiCell,  // one segment of a DPI bar
    Step,     // one step of a speed scale
    Track,    // fire-time bar
    Display,  // read-out box
    Well,     // frame under a real control (lists, edit fields)
    Zone,     // button of the mouse picture
    Preview,  // colour preview
    Message,  // warning text
};

enum class Glyph { None, Hide, Minimise, Close };

struct Area {
    int key = 0;
    std::string name;  // field 0: what the entry is
    QRect rect;
    std::string english;
    std::string chinese;
    Look look = Look::None;
    Glyph glyph = Glyph::None;
};

struct Section {
    std::string name;
    std::vector<Area> areas;  // every key of the section, in key order
};

struct LayoutDesign {
    mdx::skin::LayoutFile file;
    std::vector<Section> sections;
};

struct Panel {
    QRect rect;
};

struct FunctionName {
    std::string english;
    std::string chinese;
};

// Window outlines (the light part of each mask is cut away).
QPolygon mainOutline();
QPolygon warningOutline();
constexpr QSize kMainSize{800, 600};
constexpr QSize kWarningSize{420, 200};
constexpr int kMenuWidth = 184;
constexpr int kMenuRowHeight = 28;
constexpr int kMenuRows = 10;
constexpr int kSubmenuRows = 12;

const std::array<LayoutDesign, mdx::skin::kLayoutFileCount>& layoutDesigns();
const LayoutDesign& layoutDesign(mdx::skin::LayoutFile file);
// Areas of one section, looked up by key.
const Area& area(mdx::skin::LayoutFile file, int key);
const std::vector<Area>& buttonAreas(mdx::skin::LayoutFile file);

// Function names of codes 1-54 (index 0 unused).
const std::array<FunctionName, mdx::skin::kFunctionNameCount>& functionNames();

// Framed panels drawn behind the areas of each page.
std::vector<Panel> commonPanels();
std::vector<Panel> pagePanels(mdx::skin::LayoutFile file);

}  // namespace skingen
