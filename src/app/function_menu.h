#pragma once

// The button function menu: FunctionMenu, a popup of the main window under the pressed caption
// with the ten rows of the function names, and FunctionSubMenu, a popup of the menu that a
// hovered row 7-10 opens beside it. Both are drawn from the menu images of the skin. A choice
// stores the code into the button of the in-memory profile (keeping a primary click), closes
// both popups and then calls menuDone once, so the main page repaints with the new name.
//
// Popups are what a Wayland compositor places relative to their parent (a top-level window
// would land where the compositor likes), and they leave the main window active. While they are
// open the pointer belongs to the last one shown: each passes the pointer on to whichever of the
// two lies under it. A press outside both closes the menu, and Qt then hands that press to the
// window under it. Escape, or the main window hiding or minimising, closes the menu without a
// choice.

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/popup_skin.h"
#include "app/skin/skin_images.h"
#include "profile/mouse_profile.h"
#include "skin/function_menu_plan.h"

namespace mdx::app {

class FunctionSubMenu;

// What both menu popups do with the pointer and the keyboard: the row under the pointer, the
// pressed look, a release on a row pressed in the same popup chooses its code, Escape closes
// the menu.
class MenuRowsWindow : public QWidget {
  public:
    int hoverRow() const { return hoverRow_; }
    const skin::MenuGeometry& rowGeometry() const { return geometry_; }

  protected:
    explicit MenuRowsWindow(QWidget* parent);

    void mouseMoveEvent(QMouseEvent* event) override;
    // A Wayland pointer that jumps onto a popup enters it without a move.
    void enterEvent(QEnterEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // The popup of the menu's chain that is shown at a global point, if any.
    virtual MenuRowsWindow* popupAt(QPoint globalPos) = 0;
    void setHoverRow(int row);
    // The code a row gives; none for a group row, the bottom line or no row.
    virtual std::optional<ButtonFunction> codeOfRow(int row) const = 0;
    virtual void chooseCode(ButtonFunction code) = 0;
    virtual void hoverRowChanged() {}
    virtual void escape() = 0;

    skin::MenuGeometry geometry_;
    int hoverRow_ = skin::kNoRow;
    bool pressed_ = false;

  private:
    // The pointer at a point of this popup (which may lie outside it).
    void pointerMoved(QPoint point, Qt::MouseButtons buttons);
    void pressed(QPoint point);
    void released(QPoint point);
};

class FunctionMenu : public MenuRowsWindow {
    Q_OBJECT

  public:
    FunctionMenu(QWidget* mainWindow, int button, SharedProfile& profile, PopupSkin skin,
                 std::function<void()> menuDone);
    ~FunctionMenu() override;

    // Shows the menu with its top-left corner at screenPos, moved onto the screen where it would
    // reach past an edge. Called from the press that asks for it: a Wayland compositor places a
    // popup only for a recent input event.
    void popup(QPoint screenPos);

    int button() const { return button_; }
    // The submenu shown now; null when the hovered row is not a group or the group is empty.
    FunctionSubMenu* subMenu() const { return subMenu_; }

    // The menu as it is painted in its current state.
    QImage render();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Watches the main window: a menu must not float on its own when the window is gone.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class FunctionSubMenu;

    MenuRowsWindow* popupAt(QPoint globalPos) override;
    std::optional<ButtonFunction> codeOfRow(int row) const override;
    void chooseCode(ButtonFunction code) override { choose(code); }
    void hoverRowChanged() override { replaceSubMenu(); }
    void escape() override { close(); }
    void replaceSubMenu();
    // Stores code into the button, keeps a primary click, closes both windows, then menuDone.
    void choose(ButtonFunction code);
    skin::SkinImages& images() { return images_; }
    const PopupSkin& skin() const { return skin_; }

    int button_;
    SharedProfile& profile_;
    PopupSkin skin_;
    std::function<void()> menuDone_;
    skin::SkinImages images_;
    QPointer<FunctionSubMenu> subMenu_;
};

class FunctionSubMenu : public MenuRowsWindow {
    Q_OBJECT

  public:
    // The group of menu row `menuRow`; its size follows the number of rows of the group.
    FunctionSubMenu(FunctionMenu& menu, int menuRow);

    int menuRow() const { return menuRow_; }

    QImage render();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    MenuRowsWindow* popupAt(QPoint globalPos) override { return menu_.popupAt(globalPos); }
    std::optional<ButtonFunction> codeOfRow(int row) const override;
    void chooseCode(ButtonFunction code) override { menu_.choose(code); }
    void escape() override { menu_.close(); }

    FunctionMenu& menu_;
    int menuRow_;
};

// Opens the menu of `button` at screenPos (null for a button that does not exist). The page
// controller has asked the warning before, where one was due. The menu deletes itself when it
// closes; hold it in a QPointer to close it.
FunctionMenu* openFunctionMenu(QWidget* mainWindow, QPoint screenPos, int button,
                               SharedProfile& profile, const PopupSkin& skin,
                               std::function<void()> menuDone);

}  // namespace mdx::app
