/*
 * Lets the user pick a mouse button's function from a menu and its submenu. MenuRowsWindow turns
 * the pointer into a hovered row and a pressed flag; moves, presses and releases first ask popupAt
 * which popup lies under the pointer and are passed to that one in its own coordinates. A new
 * hovered row in FunctionMenu replaces the FunctionSubMenu. A release in the popup that took the
 * press leads to FunctionMenu::choose, which writes the profile, closes the menu and calls
 * menuDone. The submenu draws with the menu's images and skin, so it depends on the menu being
 * alive.
 */
#include "app/function_menu.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <utility>

#include "app/skin/page_compositor.h"
#include "app/skin/skin_fonts.h"
#include "profile/function_table.h"

namespace mdx::app {
namespace {

struct MenuImages {
    QString mask;
    QString normal;
    QString over;
    QString down;
    // The size of the shipped mask, for a skin that lacks its mask.
    QSize fallbackMaskSize;
};

const MenuImages kMenuImages{QStringLiteral("menu_mask.jpg"), QStringLiteral("menu_normal.jpg"),
                             QStringLiteral("menu_over.jpg"), QStringLiteral("menu_down.jpg"),
                             QSize(184, 281)};
const MenuImages kSubMenuImages{QStringLiteral("advanced menu_mask.jpg"),
                                QStringLiteral("advanced menu_normal.jpg"),
                                QStringLiteral("advanced menu_over.jpg"),
                                QStringLiteral("advanced menu_down.jpg"), QSize(184, 337)};

constexpr Qt::WindowFlags kMenuWindowFlags = Qt::Popup | Qt::FramelessWindowHint;

// The mask is loaded for its size alone, from which the geometry of the rows is worked out.
QSize maskSize(skin::SkinImages& images, const MenuImages& names) {
    const QImage mask = images.loadSkinImage(names.mask);
    return mask.isNull() ? names.fallbackMaskSize : mask.size();
}

// The base image with the hovered or pressed row and the captions, in the pixels of a screen
// of the given device pixel ratio; black where the skin has no base image.
QImage renderMenu(skin::SkinImages& images, const MenuImages& names,
                  const skin::MenuGeometry& geometry, int hoverRow, bool pressed,
                  const PopupSkin& skin, int subRowOf, qreal ratio) {
    // At least one pixel each way, so a geometry without size still asks for a canvas that can
    // exist.
    QImage canvas =
        skin::skinCanvas(images, names.normal,
                         QSize(std::max(geometry.width, 1), std::max(geometry.height(), 1)), ratio);
    skin::PagePlan plan;
    // subRowOf is 0 for the main menu and the number of the opening menu row for a submenu.
    skin::planMenu(geometry, hoverRow, pressed, skin.captions(), subRowOf, plan);
    skin::drawPlan(
        canvas, plan,
        [&](skin::ImageSource source) {
            return images.loadSkinImage(source == skin::ImageSource::Down ? names.down : names.over,
                                        ratio);
        },
        skin::languageFont(skin.uiLanguage));
    return canvas;
}

skin::Point pointOf(const QPoint& point) {
    return {point.x(), point.y()};
}

bool isLeft(const QMouseEvent* event) {
    return event->button() == Qt::LeftButton;
}

}  // namespace

MenuRowsWindow::MenuRowsWindow(QWidget* parent) : QWidget(parent, kMenuWindowFlags) {}

void MenuRowsWindow::setHoverRow(int row) {
    // The early return matters for more than painting: in the main menu hoverRowChanged makes the
    // submenu anew, which would otherwise happen on each move within a row.
    if (row == hoverRow_) {
        return;
    }
    hoverRow_ = row;
    update();
    hoverRowChanged();
}

void MenuRowsWindow::mouseMoveEvent(QMouseEvent* event) {
    const QPoint global = event->globalPosition().toPoint();
    MenuRowsWindow* target = popupAt(global);
    if (target && target != this) {
        // Over the other popup: this one shows no row, the other one follows the pointer.
        pointerMoved(mapFromGlobal(global), event->buttons());
        target->pointerMoved(target->mapFromGlobal(global), event->buttons());
        return;
    }
    pointerMoved(event->position().toPoint(), event->buttons());
}

void MenuRowsWindow::enterEvent(QEnterEvent* event) {
    // An enter event carries no button state of its own, so the application is asked; pointerMoved
    // needs it to tell a drag from a plain move.
    pointerMoved(event->position().toPoint(), QGuiApplication::mouseButtons());
}

void MenuRowsWindow::pointerMoved(QPoint point, Qt::MouseButtons buttons) {
    // A drag out of the popup keeps the row it left: the release there chooses nothing.
    if ((buttons & Qt::LeftButton) && !rect().contains(point)) {
        return;
    }
    setHoverRow(skin::rowAt(geometry_, pointOf(point)));
}

void MenuRowsWindow::mousePressEvent(QMouseEvent* event) {
    const QPoint global = event->globalPosition().toPoint();
    MenuRowsWindow* target = popupAt(global);
    if (!target) {
        // Outside the menu: it closes, and Qt gives the press to the window under the pointer.
        escape();
        return;
    }
    if (isLeft(event)) {
        target->pressed(target->mapFromGlobal(global));
    }
}

void MenuRowsWindow::pressed(QPoint point) {
    // The row is worked out again, since a press can come without a move before it.
    setHoverRow(skin::rowAt(geometry_, pointOf(point)));
    pressed_ = true;
    update();
}

void MenuRowsWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (!isLeft(event)) {
        return;
    }
    const QPoint global = event->globalPosition().toPoint();
    MenuRowsWindow* target = popupAt(global);
    if (target && target != this) {
        // The target decides by its own pressed_, which a press that fell there has set. The flag
        // here is just cleared, so that the pressed look does not stay behind.
        pressed_ = false;
        update();
        target->released(target->mapFromGlobal(global));
        return;
    }
    released(event->position().toPoint());
}

void MenuRowsWindow::released(QPoint point) {
    // Only a press in this popup makes a choice: the release of the press that opened the menu
    // comes here too.
    const bool wasPressed = std::exchange(pressed_, false);
    update();
    if (!wasPressed || !rect().contains(point)) {
        return;
    }
    // The row under the release counts, not the one under the press: pressing row 2, dragging to
    // row 4 of the same popup and letting go chooses row 4.
    setHoverRow(skin::rowAt(geometry_, pointOf(point)));
    // A group row, the bottom line or no row: the menu stays open.
    if (const std::optional<ButtonFunction> code = codeOfRow(hoverRow_)) {
        // This closes the menu and leaves both popups to be deleted, so nothing of this object
        // should be used after it.
        chooseCode(*code);
    }
}

void MenuRowsWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        escape();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Members are initialised in the order of their declaration. images_ reads skin_.skinsDir from the
// member, because the parameter has been moved from by then, so skin_ must stay declared before
// images_.
FunctionMenu::FunctionMenu(QWidget* mainWindow, int button, SharedProfile& profile, PopupSkin skin,
                           std::function<void()> menuDone)
    : MenuRowsWindow(mainWindow),
      button_(button),
      profile_(profile),
      skin_(std::move(skin)),
      menuDone_(std::move(menuDone)),
      images_(skin_.skinsDir) {
    setAttribute(Qt::WA_DeleteOnClose);
    // The painted image covers the whole popup, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only while a mouse button is held, and no row would
    // follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    const QSize mask = maskSize(images_, kMenuImages);
    geometry_ = skin::menuGeometry(mask.width(), mask.height());
    setFixedSize(geometry_.width, geometry_.height());
    if (mainWindow) {
        mainWindow->installEventFilter(this);
    }
}

FunctionMenu::~FunctionMenu() = default;

bool FunctionMenu::eventFilter(QObject* watched, QEvent* event) {
    const auto* window = qobject_cast<QWidget*>(watched);
    if (window && (event->type() == QEvent::Hide ||
                   (event->type() == QEvent::WindowStateChange && window->isMinimized()))) {
        close();
    }
    // The main window still has to handle the event itself, so it is not swallowed.
    return false;
}

void FunctionMenu::popup(QPoint screenPos) {
    // The corner is settled before show, so the menu opens in its final place.
    const skin::Point corner = skin::keptOnScreen(pointOf(screenPos), geometry_.width,
                                                  geometry_.height(), screenArea(screenPos, *this));
    move(corner.x, corner.y);
    show();
}

MenuRowsWindow* FunctionMenu::popupAt(QPoint globalPos) {
    // The submenu is asked first, so it wins where the two overlap. Both are windows, so their
    // geometry is in the same global coordinates as the point.
    if (subMenu_ && subMenu_->isVisible() && subMenu_->geometry().contains(globalPos)) {
        return subMenu_;
    }
    return geometry().contains(globalPos) ? this : nullptr;
}

QImage FunctionMenu::render() {
    return renderMenu(images_, kMenuImages, geometry_, hoverRow_, pressed_, skin_, 0,
                      devicePixelRatioF());
}

void FunctionMenu::paintEvent(QPaintEvent*) {
    QPainter(this).drawImage(0, 0, render());
}

std::optional<ButtonFunction> FunctionMenu::codeOfRow(int row) const {
    return skin::menuRowCode(row);
}

// The submenu is made anew whenever the hovered row changes; a row outside the groups has none.
void FunctionMenu::replaceSubMenu() {
    if (subMenu_) {
        subMenu_->hide();
        // Not deleted at once: the hovered row can change from within the submenu's own mouse
        // handler, when it passes a move on to the menu, and that handler still has to return.
        subMenu_->deleteLater();
        subMenu_ = nullptr;
    }
    // A group without rows, such as one that lists user macros when there are none, opens nothing.
    if (!skin::opensSubMenu(hoverRow_) ||
        skin::subMenuRowCount(hoverRow_, skin_.userMacroCount) == 0) {
        return;
    }
    // The menu is the parent and so the owner; subMenu_ merely watches and turns null if the
    // submenu goes first.
    subMenu_ = new FunctionSubMenu(*this, hoverRow_);
    const skin::Point corner = skin::subMenuPosition(
        pointOf(pos()), geometry_, subMenu_->rowGeometry(), hoverRow_, screenArea(pos(), *this));
    subMenu_->move(corner.x, corner.y);
    subMenu_->show();
}

void FunctionMenu::hideEvent(QHideEvent*) {
    // The submenu is a window of its own, so it is hidden explicitly along with the menu.
    if (subMenu_) {
        subMenu_->hide();
    }
}

void FunctionMenu::choose(ButtonFunction code) {
    const int button = button_;
    profile_.update([button, code](MouseProfile& profile) {
        profile.buttonFunction[button] = code;
        // Runs after the new code is stored, within the same update, because it has to judge the
        // buttons as they now are.
        keepPrimaryClick(profile.buttonFunction, button);
    });
    if (subMenu_) {
        subMenu_->hide();
    }
    // Deleted later with its submenu: a choice comes from their own event handlers.
    close();
    // The callback is taken out of the member and runs from a local, after the popups are closed.
    // An empty one is skipped.
    if (std::function<void()> done = std::move(menuDone_)) {
        done();
    }
}

FunctionSubMenu::FunctionSubMenu(FunctionMenu& menu, int menuRow)
    : MenuRowsWindow(&menu), menu_(menu), menuRow_(menuRow) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    const QSize mask = maskSize(menu.images(), kSubMenuImages);
    // The height follows the number of rows in the group, which for user macros depends on their
    // count.
    geometry_ = skin::subMenuGeometry(mask.width(), mask.height(),
                                      skin::subMenuRowCount(menuRow, menu.skin().userMacroCount));
    setFixedSize(geometry_.width, geometry_.height());
}

QImage FunctionSubMenu::render() {
    return renderMenu(menu_.images(), kSubMenuImages, geometry_, hoverRow_, pressed_, menu_.skin(),
                      menuRow_, devicePixelRatioF());
}

void FunctionSubMenu::paintEvent(QPaintEvent*) {
    QPainter(this).drawImage(0, 0, render());
}

std::optional<ButtonFunction> FunctionSubMenu::codeOfRow(int row) const {
    // A row number alone does not name a function, since each group counts its own rows; the
    // opening menu row goes with it.
    return skin::subMenuRowCode(menuRow_, row, menu_.skin().userMacroCount);
}

FunctionMenu* openFunctionMenu(QWidget* mainWindow, QPoint screenPos, int button,
                               SharedProfile& profile, const PopupSkin& skin,
                               std::function<void()> menuDone) {
    // choose uses this number as an index into buttonFunction without a check of its own, so the
    // range is kept here, from 0 to kButtonCount - 1.
    if (button < 0 || button >= kButtonCount) {
        return nullptr;
    }
    auto* menu = new FunctionMenu(mainWindow, button, profile, skin, std::move(menuDone));
    menu->popup(screenPos);
    return menu;
}

}  // namespace mdx::app
