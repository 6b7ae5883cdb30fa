/*
 * Turns pointer events on the skinned window into profile edits and an ordered list of effects.
 * mouseMove stores one hover index for each of the three layouts; press and release act on those
 * stored indices, so an area reacts only if a move onto it came first. A press goes to the handler
 * of the current page, which looks the area up in a range table, while a release uses one table
 * for all pages. The previous hover indices serve only to work out what to repaint.
 */
#include "skin/main_page_controller.h"

#include <algorithm>
#include <span>

#include "profile/function_table.h"
#include "profile/profile_rules.h"
#include "skin/layout.h"
#include "skin/page_areas.h"

namespace mdx::skin {
namespace {

bool inTable(std::span<const LayoutArea> layout, int area) {
    return area >= 0 && area < std::ssize(layout);
}

void add(PageEffects& effects, EffectKind kind, int value = 0) {
    effects.push_back({.kind = kind, .value = value});
}

// Keeps the list to one RepaintWindow, since press() and a page handler may both ask for it in the
// same event.
void repaintWindow(PageEffects& effects) {
    if (std::ranges::none_of(effects, [](const PageEffect& effect) {
            return effect.kind == EffectKind::RepaintWindow;
        })) {
        add(effects, EffectKind::RepaintWindow);
    }
}

}  // namespace

// All three layouts are tested on every page, so the indices already fit the pointer when goTo
// switches page without a new move. Off the main page only main areas 0-19 count, because the
// higher ones are not shown there.
PageEffects MainPageController::mouseMove(Point point) {
    const auto& main = layouts_.mainLayout;
    hoverArea_ = hitTest(point, main,
                         currentPage_ == Page::Main ? kLastMainAreaOnMainPage : kLastCommonArea);
    hoverColourArea_ = hitTest(point, layouts_.colourLayout, kLastColourArea);
    hoverAdvancedArea_ = hitTest(point, layouts_.advancedLayout, kLastAdvancedArea);
    return hoverChanged();
}

PageEffects MainPageController::pointerLeft() {
    hoverArea_ = kNoArea;
    hoverColourArea_ = kNoArea;
    hoverAdvancedArea_ = kNoArea;
    return hoverChanged();
}

PageEffects MainPageController::hoverChanged() {
    const auto& main = layouts_.mainLayout;
    // Each index is remembered on every page, but only the page shown has to be repainted.
    PageEffects effects;
    if (hoverArea_ != previousHoverArea_) {
        repaintHover(main, previousHoverArea_, hoverArea_, effects);
        previousHoverArea_ = hoverArea_;
    }
    if (hoverColourArea_ != previousHoverColourArea_) {
        if (currentPage_ == Page::Colour) {
            repaintHover(layouts_.colourLayout, previousHoverColourArea_, hoverColourArea_,
                         effects);
        }
        previousHoverColourArea_ = hoverColourArea_;
    }
    if (hoverAdvancedArea_ != previousHoverAdvancedArea_) {
        if (currentPage_ == Page::Advanced) {
            repaintHover(layouts_.advancedLayout, previousHoverAdvancedArea_, hoverAdvancedArea_,
                         effects);
        }
        previousHoverAdvancedArea_ = hoverAdvancedArea_;
    }
    return effects;
}

void MainPageController::repaintHover(std::span<const LayoutArea> layout, int before, int after,
                                      PageEffects& effects) const {
    // Indices 25-32 exist in the advanced table too, so the table is compared as well as the page
    // before the picture offset is applied.
    const bool mainPage = currentPage_ == Page::Main && layout.data() == layouts_.mainLayout.data();
    for (const int area : {before, after}) {
        if (!inTable(layout, area)) {
            continue;
        }
        effects.push_back({.kind = EffectKind::RepaintArea, .rect = rectOf(layout[area])});
        // Area 25 brings in picture 115 and area 32 picture 122. The sum is not checked, so the
        // main table must reach index 122.
        if (mainPage && area >= kFirstFunctionArea && area <= kLastFunctionArea) {
            effects.push_back({.kind = EffectKind::RepaintArea,
                               .rect = rectOf(layout[area + kButtonPictureOffset])});
        }
    }
}

PageEffects MainPageController::press(Point point, MouseProfile& profile) {
    PageEffects effects;
    // An index of any layout counts here, even one whose page is not shown. pressColour relies on
    // this repaint when it sets the LED mode, as it queues none itself.
    if (hoverArea_ != kNoArea || hoverColourArea_ != kNoArea || hoverAdvancedArea_ != kNoArea) {
        pressActive_ = true;
        repaintWindow(effects);
    }
    switch (currentPage_) {
        case Page::Main:
            pressMain(profile, effects);
            break;
        case Page::Advanced:
            pressAdvanced(point, profile, effects);
            break;
        case Page::Colour:
            pressColour(profile, effects);
            break;
    }
    // The window manager moves the window from the point pressed.
    for (PageEffect& effect : effects) {
        if (effect.kind == EffectKind::StartSystemMove) {
            effect.at = point;
        }
    }
    return effects;
}

// The other two pages also look at hoverArea_, because the tabs and the other common areas lie in
// the main layout.
bool MainPageController::onBareSkin() const {
    switch (currentPage_) {
        case Page::Main:
            return hoverArea_ == kNoArea;
        case Page::Advanced:
            return hoverAdvancedArea_ == kNoArea && hoverArea_ == kNoArea;
        case Page::Colour:
            return hoverColourArea_ == kNoArea && hoverArea_ == kNoArea;
    }
    return false;
}

void MainPageController::pressMain(MouseProfile& profile, PageEffects& effects) {
    // Closing comes first, so a press on another function area yields CloseFunctionMenu before
    // OpenFunctionMenu. Nothing else resets menuOpen_.
    if (menuOpen_) {
        add(effects, EffectKind::CloseFunctionMenu);
        menuOpen_ = false;
    }
    if (onBareSkin()) {
        add(effects, EffectKind::StartSystemMove);
        return;
    }
    // Areas 2-8 have no range here because they act on release; pressing them leaves only the
    // repaint queued by press().
    const auto* range = findArea(kMainPresses, hoverArea_);
    if (range == nullptr) {
        return;
    }
    const int offset = hoverArea_ - range->first;
    switch (range->action) {
        case MainPress::Save:
            add(effects, EffectKind::SaveProfile);
            break;
        case MainPress::AdvancedTab:
            goTo(Page::Advanced, effects);
            break;
        case MainPress::ColourTab:
            goTo(Page::Colour, effects);
            break;
        case MainPress::ImportProfile:
            add(effects, EffectKind::ImportProfile);
            break;
        case MainPress::ExportProfile:
            add(effects, EffectKind::ExportProfile);
            break;
        case MainPress::FunctionMenu:
            openFunctionMenu(hoverArea_, profile, effects);
            break;
        case MainPress::WheelStatus:
            profile.wheelStatus = offset;
            break;
        case MainPress::DpiSwitch:
            switchDpiStage(profile, offset, profile.dpiEnabled[offset] == 0);
            break;
        case MainPress::DpiSelect:
            selectDpiStage(profile, offset);
            break;
        case MainPress::DpiGrid:
            // Each stage has a row of 12 cells: area 91 gives offset 25, so stage 25 / 12 = 2 gets
            // step 25 % 12 = 1.
            profile.dpiSet[offset / kDpiGridSteps] =
                static_cast<std::uint8_t>(offset % kDpiGridSteps);
            break;
    }
    repaintWindow(effects);
}

void MainPageController::pressAdvanced(Point point, MouseProfile& profile, PageEffects& effects) {
    if (hoverArea_ == kMainTabArea) {
        goTo(Page::Main, effects);
        return;
    }
    if (hoverArea_ == kColourTabArea) {
        goTo(Page::Colour, effects);
        return;
    }
    if (onBareSkin()) {
        add(effects, EffectKind::StartSystemMove);
        return;
    }
    const auto* range = findArea(kAdvancedPresses, hoverAdvancedArea_);
    if (range == nullptr) {
        return;
    }
    // Actions that only ask something of the window end here, so the switch below is left with
    // those that edit the profile.
    for (const AdvancedEffect& only : kAdvancedEffects) {
        if (only.press == range->action) {
            add(effects, only.effect);
            return;
        }
    }
    const int offset = hoverAdvancedArea_ - range->first;
    switch (range->action) {
        case AdvancedPress::MacroMode:
            profile.macroMode = profile.macroMode == 0 ? 1 : 0;
            break;
        case AdvancedPress::PointerSpeed:
            profile.pointerSpeed = static_cast<std::uint8_t>(offset);
            break;
        case AdvancedPress::WheelSpeed:
            profile.wheelSpeed = static_cast<std::uint8_t>(offset);
            break;
        case AdvancedPress::FireSlider: {
            const LayoutArea& bar = layouts_.advancedLayout[range->first];
            // Without a positive width the division would fail or the scale would run backwards,
            // so the time stays as it was. With a width of 150, a press 30 to the right of the
            // bar's left edge gives 30 * 300 / 150 = 60.
            if (bar.width > 0) {
                // The press may come without a move onto the bar: a point beside it gives a
                // bound, never a time outside 0-300.
                const std::int64_t fromLeft = std::int64_t{point.x} - bar.x;
                profile.fireTime = static_cast<std::int32_t>(
                    std::clamp<std::int64_t>(fromLeft * kMaxFireTime / bar.width, 0, kMaxFireTime));
            }
            break;
        }
        case AdvancedPress::FireUp:
            // Added in 64 bits so that the largest stored value cannot overflow before the cap;
            // 300 stays 300.
            profile.fireTime = static_cast<std::int32_t>(
                std::min<std::int64_t>(std::int64_t{profile.fireTime} + 1, kMaxFireTime));
            break;
        case AdvancedPress::FireDown:
            profile.fireTime = static_cast<std::int32_t>(
                std::max<std::int64_t>(std::int64_t{profile.fireTime} - 1, 0));
            break;
        default:
            break;
    }
    repaintWindow(effects);
}

// Colour areas 0-3 are the LED modes, and the index itself is stored. Area 4 can be hovered but
// sets no mode, and as it is not bare skin either, a press on it does not move the window.
void MainPageController::pressColour(MouseProfile& profile, PageEffects& effects) {
    if (hoverArea_ == kMainTabArea) {
        goTo(Page::Main, effects);
    } else if (hoverArea_ == kAdvancedTabArea) {
        goTo(Page::Advanced, effects);
    } else if (hoverColourArea_ >= 0 && hoverColourArea_ <= kLastLedModeArea) {
        profile.ledStatus = static_cast<std::uint8_t>(hoverColourArea_);
    } else if (onBareSkin()) {
        add(effects, EffectKind::StartSystemMove);
    }
}

// Decides by the area hovered now, whether or not the press began there. The repaint is queued
// even when no action follows, so that the pressed look goes away.
PageEffects MainPageController::release(Point) {
    PageEffects effects;
    pressActive_ = false;
    repaintWindow(effects);
    const auto* range = findArea(kReleases, hoverArea_);
    if (range == nullptr) {
        return effects;
    }
    // Copied before the hover may be cleared, because value is worked out from it: area 4 is
    // profile 1 and area 8 is profile 5.
    const int area = hoverArea_;
    if (range->action.clearsHover) {
        hoverArea_ = kNoArea;
    }
    const int value =
        range->action.effect == EffectKind::SelectProfile ? area - kProfileButtonOffset : 0;
    add(effects, range->action.effect, value);
    return effects;
}

void MainPageController::goTo(Page page, PageEffects& effects) {
    // LeavePage has to be queued before currentPage_ is overwritten, or it would name the new
    // page.
    add(effects, EffectKind::LeavePage, static_cast<int>(currentPage_));
    currentPage_ = page;
    add(effects, EffectKind::EnterPage, static_cast<int>(page));
    repaintWindow(effects);
}

// Area 27 means button 2, and the menu is placed at the lower left corner of its caption.
// menuOpen_ is not set here, because the warning may still be cancelled; the window reports a real
// opening through functionMenuOpened.
void MainPageController::openFunctionMenu(int area, const MouseProfile& profile,
                                          PageEffects& effects) {
    menuArea_ = area;
    const int button = area - kFirstFunctionArea;
    const LayoutArea& caption = layouts_.mainLayout[area];
    effects.push_back({.kind = EffectKind::OpenFunctionMenu,
                       .value = button,
                       .at = {caption.x, saturated(std::int64_t{caption.y} + caption.height)},
                       .warnFirst = isLastPrimaryClick(profile.buttonFunction, button)});
}

// Writes these five fields only; the profile and the rest of the state stay as the caller set
// them.
void MainPageController::fillPageState(PageState& state) const {
    state.currentPage = currentPage_;
    state.hoverArea = hoverArea_;
    state.hoverColourArea = hoverColourArea_;
    state.hoverAdvancedArea = hoverAdvancedArea_;
    state.pressActive = pressActive_;
}

}  // namespace mdx::skin
