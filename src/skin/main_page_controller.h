#pragma once

// The controller behind the skinned main window: it follows the pointer over the layout areas
// of the three pages, switches pages, edits the in-memory profile on presses and says, as
// effects, what the window must do (repaint, move, open the function menu, save, apply, hide,
// ...). It acts on the areas hovered at the last move, not on the coordinates of a click, except
// for the fire-time slider and for dragging the window.

#include "profile/mouse_profile.h"
#include "skin/layout.h"
#include "skin/page_effects.h"
#include "skin/page_state.h"

namespace mdx::skin {

class MainPageController {
  public:
    // The layouts are read at every event, so a language switch that reloads them is followed.
    explicit MainPageController(const SkinLayouts& layouts) : layouts_(layouts) {}

    PageEffects mouseMove(Point point);
    // The pointer is no longer over the window (it left, maybe through a cut corner, or a menu
    // or a dialog took it): nothing is hovered.
    PageEffects pointerLeft();
    // Edits profile; call with the profile's lock held.
    PageEffects press(Point point, MouseProfile& profile);
    PageEffects release(Point point);

    // The window opened the menu that OpenFunctionMenu asked for (the warning was not cancelled).
    void functionMenuOpened() { menuOpen_ = true; }

    Page currentPage() const { return currentPage_; }
    int hoverArea() const { return hoverArea_; }
    int hoverColourArea() const { return hoverColourArea_; }
    int hoverAdvancedArea() const { return hoverAdvancedArea_; }
    bool pressActive() const { return pressActive_; }
    bool menuOpen() const { return menuOpen_; }
    // The pointer is on none of the page's areas: a left press there moves the window, and a
    // right press there opens the window's menu (the skin has no title bar).
    bool onBareSkin() const;
    // The function area (25-32) whose menu was opened last; kNoArea before the first.
    int menuArea() const { return menuArea_; }

    // The page, the hover indices and the press, for the painter.
    void fillPageState(PageState& state) const;

  private:
    void pressMain(MouseProfile& profile, PageEffects& effects);
    void pressAdvanced(Point point, MouseProfile& profile, PageEffects& effects);
    void pressColour(MouseProfile& profile, PageEffects& effects);
    // Repaints what changed since the last hover indices and remembers the new ones.
    PageEffects hoverChanged();
    void goTo(Page page, PageEffects& effects);
    void openFunctionMenu(int area, const MouseProfile& profile, PageEffects& effects);
    // The areas whose look changes when a hover index goes from before to after.
    void repaintHover(std::span<const LayoutArea> layout, int before, int after,
                      PageEffects& effects) const;

    const SkinLayouts& layouts_;
    Page currentPage_ = Page::Main;
    int hoverArea_ = kNoArea;
    int hoverColourArea_ = kNoArea;
    int hoverAdvancedArea_ = kNoArea;
    int previousHoverArea_ = kNoArea;
    int previousHoverColourArea_ = kNoArea;
    int previousHoverAdvancedArea_ = kNoArea;
    bool pressActive_ = false;
    bool menuOpen_ = false;
    int menuArea_ = kNoArea;
};

}  // namespace mdx::skin
