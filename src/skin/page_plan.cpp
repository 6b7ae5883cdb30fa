/*
 * Works out the look of a page as a list of copy and fill operations plus a list of captions,
 * without drawing anything. planPage runs one Planner over the layouts and the page state: the
 * hovered area goes in first, then what the profile sets on the current page, then the main areas
 * 0-19 that the pages share, and last the captions. Speeds, modes and levels from the profile are
 * clamped before they index a table.
 */
#include "skin/page_plan.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "profile/dpi_values.h"
#include "profile/function_table.h"
#include "profile/ui_language.h"
#include "skin/layout.h"
#include "skin/page_areas.h"

namespace mdx::skin {
namespace {

// buttonCaption indexes userMacroNames with macroSlot and makes no check of its own, so a table
// entry beyond that array is refused at compile time.
static_assert(std::ranges::all_of(kFunctionTable,
                                  [](const FunctionInfo& f) {
                                      return f.caption != Caption::UserMacroName ||
                                             f.macroSlot < kMaxUserMacros;
                                  }),
              "a button shows the name of a user macro that does not exist");

// Main areas with a role on every page, and their numbers.
constexpr int kCommonAreaCount = 20;
constexpr int kChineseArea = 17;
constexpr int kEnglishArea = 18;
// This number and the next three equal range starts in kMainPresses. They have to change together,
// or a press would act on one area and its state would show on another.
constexpr int kWheelStatusArea = 41;
constexpr int kDpiEnableArea = 46;
constexpr int kDpiSelectorArea = 54;
constexpr int kDpiGridArea = 66;

constexpr int kPointerSpeedArea = 8;
constexpr int kWheelSpeedArea = 18;
constexpr int kSpeedSteps = 10;
constexpr int kFireBarArea = 30;
constexpr int kFireValueArea = 33;

constexpr int kLedModeCount = 4;
constexpr int kDpiValueArea = 9;

// tabArea is the main area drawn pressed while the page is shown. captionCount includes the 20
// common areas, so 72 on the advanced page leaves 52 areas of its own.
struct PageRules {
    int tabArea;
    int captionCount;
};

// Indexed by the number of the Page, so the entries must keep the order of that enum.
constexpr std::array<PageRules, 3> kPageRules{{{9, 54}, {10, 72}, {11, 33}}};

PaintRect paintRect(const LayoutArea& area) {
    return {area.x, area.y, area.width, area.height};
}

// Out-of-range numbers go to the nearest end: 7 with a count of 4 gives 3. The count must be at
// least 1, or the bounds would cross.
int clampIndex(int value, int count) {
    return std::clamp(value, 0, count - 1);
}

// A filled DPI segment leaves the cell's left, top and right edge lines visible.
PaintRect segmentFill(const LayoutArea& cell) {
    // A cell at 10, 20 that is 30 wide and 15 high gives a fill at 11, 21 of 28 by 14, which still
    // covers the bottom row. The sums are 64-bit so that extreme layout values are saturated and
    // do not overflow.
    return {saturated(std::int64_t{cell.x} + 1), saturated(std::int64_t{cell.y} + 1),
            saturated(std::int64_t{cell.width} - 2), saturated(std::int64_t{cell.height} - 1)};
}

bool inTable(int index, std::size_t size) {
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

// Lives for one planPage call and holds references to its arguments; only macro_ is a copy.
class Planner {
  public:
    Planner(const SkinLayouts& layouts, const PageState& state, PagePlan& plan)
        : layouts_(layouts), state_(state), plan_(plan), macro_(state.macro) {
        // The language and the macro mode are taken from the state and its profile, whatever
        // state.macro held for them.
        macro_.english = state.uiLanguage.isEnglish();
        macro_.macroMode = state.profile.macroMode;
    }

    void run() {
        // The plan belongs to the caller and may still hold an earlier page, so both lists are
        // emptied first.
        plan_.ops.clear();
        plan_.captions.clear();
        switch (page()) {
            case Page::Main:
                pageHover(layouts_.mainLayout, state_.hoverArea);
                mainState();
                break;
            case Page::Advanced:
                pageHover(layouts_.advancedLayout, state_.hoverAdvancedArea);
                advancedState();
                break;
            case Page::Colour:
                pageHover(layouts_.colourLayout, state_.hoverColourArea);
                colourState();
                break;
        }
        commonOverlay();
        captions();
    }

  private:
    // A page number the controller never sets shows the main page.
    Page page() const {
        return static_cast<int>(state_.currentPage) < 3 ? state_.currentPage : Page::Main;
    }
    // Goes through page() because kPageRules has just three entries, which an unknown page number
    // would overrun.
    const PageRules& rules() const { return kPageRules[static_cast<int>(page())]; }
    const MouseProfile& profile() const { return state_.profile; }

    void copy(ImageSource source, const LayoutArea& area) {
        plan_.ops.emplace_back(CopyOp{source, paintRect(area)});
    }

    void pageHover(std::span<const LayoutArea> layout, int hover) {
        if (!inTable(hover, layout.size())) {
            return;
        }
        if (!state_.pressActive) {
            copy(ImageSource::Over, layout[hover]);
        } else if (!(page() == Page::Advanced && hover == kFireBarArea)) {
            // Holding the button on the fire-time bar must not show the whole bar.
            copy(ImageSource::Down, layout[hover]);
        }
    }

    void mainState() {
        const auto& main = layouts_.mainLayout;
        copy(ImageSource::Down, main[kDpiSelectorArea + clampIndex(profile().dpiLevel, 4)]);
        for (int stage = 0; stage < kDpiStageCount; ++stage) {
            // The stored step is the last cell filled, so 0 still fills one cell and anything from
            // 11 up fills all 12. Stage 2 with step 3 fills main areas 90-93.
            const int steps = std::min<int>(profile().dpiSet[stage], kDpiGridSteps - 1);
            for (int step = 0; step <= steps; ++step) {
                const LayoutArea& cell = main[kDpiGridArea + kDpiGridSteps * stage + step];
                plan_.ops.emplace_back(FillOp{segmentFill(cell), stageColours[stage]});
            }
            if (profile().dpiEnabled[stage] == 1) {
                copy(ImageSource::Down, main[kDpiEnableArea + stage]);
            }
        }
        copy(ImageSource::Down, main[kWheelStatusArea + (profile().wheelStatus == 0 ? 0 : 1)]);
        if (state_.hoverArea >= kFirstFunctionArea && state_.hoverArea <= kLastFunctionArea) {
            copy(ImageSource::Over, main[state_.hoverArea + kButtonPictureOffset]);
        }
    }

    void advancedState() {
        const auto& advanced = layouts_.advancedLayout;
        pressedByMacroState(kRecordArea);
        copy(ImageSource::Down,
             advanced[kPointerSpeedArea + clampIndex(profile().pointerSpeed, kSpeedSteps)]);
        copy(ImageSource::Down,
             advanced[kWheelSpeedArea + clampIndex(profile().wheelSpeed, kSpeedSteps)]);
        const LayoutArea& bar = advanced[kFireBarArea];
        // With a bar 200 wide, a time of 150 fills 150 * 200 / 300 = 100. The product is 64-bit,
        // and a negative width counts as 0.
        const std::int64_t fireTime = std::clamp(profile().fireTime, 0, kMaxFireTime);
        const auto filled =
            static_cast<std::int32_t>(fireTime * std::max(bar.width, 0) / kMaxFireTime);
        plan_.ops.emplace_back(CopyOp{ImageSource::Down, {bar.x, bar.y, filled, bar.height}});
        pressedByMacroState(kMacroModeArea);
        pressedByMacroState(kRepeatArea);
    }

    void pressedByMacroState(int area) {
        if (drawnPressedByMacroState(area, macro_)) {
            copy(ImageSource::Down, layouts_.advancedLayout[area]);
        }
    }

    void colourState() {
        const auto& colour = layouts_.colourLayout;
        copy(ImageSource::Down, colour[clampIndex(profile().ledStatus, kLedModeCount)]);
        const LayoutArea& preview = colour[kPreviewArea];
        // A dark preview wins over the stage, so previewStage is not looked at then.
        if (state_.previewDark) {
            copy(ImageSource::PreviewGray, preview);
            return;
        }
        switch (state_.previewStage) {
            case 0:
                copy(ImageSource::PreviewBlue, preview);
                break;
            case 2:
                copy(ImageSource::Over, preview);
                break;
            case 3:
                copy(ImageSource::Down, preview);
                break;
            default:  // stage 1 is the pink of the base image
                break;
        }
    }

    // Each area gets at most one picture here, and the order of the tests is the priority: the
    // current profile's button stays pressed even under the pointer, while the current tab or
    // language gives way to the hover picture.
    void commonOverlay() {
        const auto& main = layouts_.mainLayout;
        for (int i = 0; i < kCommonAreaCount; ++i) {
            // Profile 1 is area 4. The sum is 64-bit so that a large currentConfig cannot
            // overflow.
            if (i == std::int64_t{state_.currentConfig} + kProfileButtonOffset) {
                copy(ImageSource::Down, main[i]);
            } else if (i == state_.hoverArea) {
                copy(state_.pressActive ? ImageSource::Down : ImageSource::Over, main[i]);
            } else if (i == rules().tabArea ||
                       (i == kChineseArea && state_.uiLanguage.isChinese()) ||
                       (i == kEnglishArea && state_.uiLanguage.isEnglishAsStored())) {
                copy(ImageSource::Down, main[i]);
            }
        }
    }

    void caption(std::string text, const LayoutArea& area, CaptionAlign align, Rgb colour) {
        if (!text.empty()) {
            plan_.captions.push_back({std::move(text), paintRect(area), align, colour});
        }
    }

    std::string advancedCaption(int i) const {
        // The text gives the stored time as it is, while the bar in advancedState is limited to
        // 0-300.
        if (i == kFireValueArea) {
            return std::to_string(profile().fireTime) + "ms";
        }
        return advancedAreaCaption(i, macro_).value_or(layouts_.advancedLayout[i].caption);
    }

    // On the main page k is the main area itself. On the others it counts the 20 common areas
    // first and then the page's own table, so k = 29 on the colour page is colour area 9, and k =
    // 53 on the advanced page is advanced area 33.
    void captions() {
        const auto& main = layouts_.mainLayout;
        for (int k = 0; k < rules().captionCount; ++k) {
            // Has to be tested before the general main-page case, because these areas show the
            // function chosen in the profile and not the caption of the layout.
            if (page() == Page::Main && k >= kFirstFunctionArea && k <= kLastFunctionArea) {
                const int code = profile().buttonFunction[k - kFirstFunctionArea];
                caption(buttonCaption(layouts_, state_.userMacroNames, code), main[k],
                        CaptionAlign::LeftMiddle,
                        k == state_.hoverArea ? kHoverCaptionColour : kCaptionColour);
            } else if (k < kCommonAreaCount || page() == Page::Main) {
                caption(main[k].caption, main[k], CaptionAlign::Centre, kCaptionColour);
            } else if (page() == Page::Colour) {
                const int i = k - kCommonAreaCount;
                const LayoutArea& area = layouts_.colourLayout[i];
                caption(i == kDpiValueArea ? std::to_string(currentDpi()) : area.caption, area,
                        CaptionAlign::Centre, kCaptionColour);
            } else {
                const int i = k - kCommonAreaCount;
                caption(advancedCaption(i), layouts_.advancedLayout[i], CaptionAlign::Centre,
                        i == state_.hoverAdvancedArea ? kHoverCaptionColour : kCaptionColour);
            }
        }
    }

    // A dpiLevel outside the stages uses the nearest one, so the lookup stays within the stage
    // codes.
    int currentDpi() const {
        return dpiValueOfCode(state_.stageDpiCode[clampIndex(profile().dpiLevel, kDpiStageCount)]);
    }

    const SkinLayouts& layouts_;
    const PageState& state_;
    PagePlan& plan_;
    MacroPanelView macro_;
};

}  // namespace

// The result refers into the arguments and must not outlive them. A code outside functionNames
// that is no user macro gives an empty text, for which the planner adds no caption.
const std::string& buttonCaption(const SkinLayouts& layouts,
                                 const std::array<std::string, kMaxUserMacros>& userMacroNames,
                                 int code) {
    // Static, because a reference to a local string would dangle after the return.
    static const std::string kNone;
    const FunctionInfo& info = functionInfo(code);
    if (info.caption == Caption::UserMacroName) {
        return userMacroNames[info.macroSlot];
    }
    return inTable(code, layouts.functionNames.size()) ? layouts.functionNames[code] : kNone;
}

void planPage(const SkinLayouts& layouts, const PageState& state, PagePlan& plan) {
    Planner(layouts, state, plan).run();
}

}  // namespace mdx::skin
