#pragma once

// What composing a page does, decided without pixels: which rectangles are copied from the
// page's "over" and "down" images (or a preview image), which are filled with a stage colour,
// and which captions are drawn where in which colour. The Qt compositor carries the plan out
// on the page's base image.
//
// Values outside the ranges the interface produces are clamped for drawing, so the plan never
// names an area outside the layout tables.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "skin/layout.h"
#include "skin/page_state.h"

namespace mdx::skin {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kCaptionColour{255, 255, 255};
inline constexpr Rgb kHoverCaptionColour{255, 0, 0};
// Fill of the DPI bar of each stage: blue, magenta, red, violet.
inline constexpr std::array<Rgb, kDpiStageCount> stageColours{
    {{0, 0, 255}, {255, 0, 255}, {255, 0, 0}, {128, 0, 255}}};

// A rectangle as x, y, width, height.
struct PaintRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const PaintRect&) const = default;
};

enum class ImageSource : std::uint8_t { Over, Down, PreviewBlue, PreviewGray };

struct CopyOp {
    ImageSource source = ImageSource::Over;
    PaintRect rect;
    bool operator==(const CopyOp&) const = default;
};

struct FillOp {
    PaintRect rect;
    Rgb colour;
    bool operator==(const FillOp&) const = default;
};

using PaintOp = std::variant<CopyOp, FillOp>;

enum class CaptionAlign : std::uint8_t {
    Centre,      // centred in the area both ways
    LeftMiddle,  // 5 pixels from the left edge, centred vertically
};

struct CaptionOp {
    std::string text;
    PaintRect area;
    CaptionAlign align = CaptionAlign::Centre;
    Rgb colour = kCaptionColour;
};

struct PagePlan {
    std::vector<PaintOp> ops;  // in painting order, before the captions
    std::vector<CaptionOp> captions;
};

// The name shown for a button's function code: a user macro's name for 41-52, otherwise the
// function name; empty for codes outside the table.
const std::string& buttonCaption(const SkinLayouts& layouts,
                                 const std::array<std::string, kMaxUserMacros>& userMacroNames,
                                 int code);

// Fills plan (cleared first; its storage is reused between paints).
void planPage(const SkinLayouts& layouts, const PageState& state, PagePlan& plan);

}  // namespace mdx::skin
