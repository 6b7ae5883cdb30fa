/*
 * Drives the popup that assigns a function to a mouse button, using synthetic mouse, enter and key
 * events, and checks the code stored in the shared profile, the calls of the done callback and the
 * closing of both windows. The fixture owns the layouts, skin and profile that the menu works
 * with. A test opens the menu, aims at rows with rowCentre and, for the group rows 7 to 10, goes
 * on to the submenu that hovering opens. Closed windows are deleted later by Qt, so the tests
 * flush those deletions before they expect null pointers.
 */
#include "app/function_menu.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <array>
#include <functional>
#include <memory>

#include "profile/mouse_profile.h"
#include "skin/layout_loaders.h"
#include "source_paths.h"
#include "support/recording_notifier.h"

namespace mdx::app {
namespace {

using Buttons = std::array<ButtonFunction, kButtonCount>;
// The index is the button, counted from 0, and the value its function code: button 2 starts with
// code 3. Code 1 occurs once, which the test of the primary click depends on.
constexpr Buttons kFactoryButtons{1, 2, 3, 5, 4, 16, 15, 13};

const QString kSkins = QString::fromUtf8(MDX_SOURCE_DIR) + QStringLiteral("/res/skins");

// Converts to one pixel format so that pixels can be compared with the rendered menu. A file that
// cannot be read gives a null image.
QImage skinImage(const QString& name) {
    return QImage(QDir(kSkins).filePath(name)).convertToFormat(QImage::Format_RGB32);
}

// The buttons argument is the state after the event, so it includes the button on a press and
// leaves it out on a release. The screen position is computed from the local one, and sendEvent
// delivers at once, so the effects can be checked on return.
void sendMouse(QWidget* to, QEvent::Type type, QPoint local, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(local), QPointF(to->mapToGlobal(local)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

void moveTo(QWidget* to, QPoint local) {
    sendMouse(to, QEvent::MouseMove, local, Qt::NoButton, Qt::NoButton);
}

// Moves first, so that the row is already hovered when the press arrives, as with a real pointer.
void click(QWidget* to, QPoint local) {
    moveTo(to, local);
    sendMouse(to, QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton);
    sendMouse(to, QEvent::MouseButtonRelease, local, Qt::LeftButton, Qt::NoButton);
}

void pressKey(QWidget* to, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

// Rows count from 1. With rows 20 high, row 3 has its centre at 2 * 20 + 10 = 50.
QPoint rowCentre(const skin::MenuGeometry& geometry, int row) {
    return {geometry.width / 2, (row - 1) * geometry.rowHeight + geometry.rowHeight / 2};
}

// Carries out pending deleteLater() calls for all objects. No event loop runs between the steps of
// a test, so closed windows would otherwise linger.
void deleteClosedWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class FunctionMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        skin::loadAllLayouts(std::filesystem::path(kSkins.toStdString()), UiLanguage::english(),
                             layouts, notifier);
        // A message from the loader means the layouts are not usable, so the test stops before it
        // opens a menu.
        ASSERT_TRUE(notifier.messages.empty());
        skin.skinsDir = kSkins;
        // Points at the fixture's own layouts, which therefore have to outlive any open menu.
        skin.layouts = &layouts;
        skin.uiLanguage = UiLanguage::english();
        skin.userMacroNames = {"Alpha", "Beta", "Gamma"};
        skin.userMacroCount = 3;
        setButtons(kFactoryButtons);
    }
    void TearDown() override {
        // The pointer is null if the test has already closed and deleted its menu. A menu still
        // open is closed and deleted here, before the fixture's members that it was given go away.
        if (menu) {
            menu->close();
        }
        deleteClosedWindows();
    }

    void setButtons(const Buttons& buttons) {
        // Starts from a fresh profile, so fields other than the buttons return to their defaults.
        MouseProfile value;
        value.buttonFunction = buttons;
        profile.set(value);
    }
    Buttons buttons() const { return profile.get().buttonFunction; }

    // Opens the menu of button at a place well inside the screen.
    FunctionMenu* open(int button, QPoint at = {100, 100}) {
        menu = openFunctionMenu(nullptr, at, button, profile, skin, [this] { ++menuDone; });
        return menu;
    }

    skin::SkinLayouts layouts;
    test::RecordingNotifier notifier;
    PopupSkin skin;
    SharedProfile profile;
    // Turns null when the window is deleted, which lets a test tell a hidden menu from a deleted
    // one.
    QPointer<FunctionMenu> menu;
    // Counts the calls of the done callback; a menu closed without a choice must leave it
    // unchanged.
    int menuDone = 0;
};

TEST_F(FunctionMenuTest, RowsAndSizesComeFromTheSkinsMasks) {
    const QImage menuMask = skinImage(QStringLiteral("menu_mask.jpg"));
    const QImage subMask = skinImage(QStringLiteral("advanced menu_mask.jpg"));
    ASSERT_FALSE(menuMask.isNull());
    ASSERT_FALSE(subMask.isNull());
    ASSERT_TRUE(open(1));
    // The menu mask holds ten rows and the division drops the remainder: a mask 205 high would
    // give rows of 20 and a window of 201, with one line below the last row.
    EXPECT_EQ(menu->rowGeometry().rowHeight, menuMask.height() / 10);
    EXPECT_EQ(menu->size(), QSize(menuMask.width(), 10 * (menuMask.height() / 10) + 1));
    EXPECT_TRUE(menu->isVisible());

    const int subRow = subMask.height() / 12;
    struct Case {
        int row;
        int rows;
    };
    // Pairs a hovered menu row with the number of rows in its submenu; row 9 has 3 because the
    // fixture sets three macros. Row 7 with 6 rows starts one row below the menu's top, row 8 with
    // 10 rows starts two rows above it.
    for (const Case c : {Case{7, 6}, Case{8, 10}, Case{9, 3}, Case{10, 8}}) {
        moveTo(menu, rowCentre(menu->rowGeometry(), c.row));
        FunctionSubMenu* sub = menu->subMenu();
        ASSERT_NE(sub, nullptr) << c.row;
        EXPECT_TRUE(sub->isVisible());
        EXPECT_EQ(sub->menuRow(), c.row);
        EXPECT_EQ(sub->size(), QSize(subMask.width(), c.rows * subRow + 1)) << c.row;
        // Beside the menu, its last row level with the hovered row.
        EXPECT_EQ(sub->pos(), menu->pos() + QPoint(menu->width(), (c.row - c.rows) * subRow))
            << c.row;
    }
}

TEST_F(FunctionMenuTest, ChoosingARowStoresItsCodeClosesTheMenuAndCallsMenuDoneOnce) {
    ASSERT_TRUE(open(1));
    click(menu, rowCentre(menu->rowGeometry(), 3));
    Buttons expected = kFactoryButtons;
    expected[1] = 3;
    EXPECT_EQ(buttons(), expected);
    EXPECT_EQ(menuDone, 1);
    // The window is only hidden so far, so it can still be asked; this has to come before the
    // pending deletions are run.
    EXPECT_FALSE(menu->isVisible());
    deleteClosedWindows();
    EXPECT_TRUE(menu.isNull());
}

TEST_F(FunctionMenuTest, ChoosingInASubmenuStoresTheGroupsCode) {
    struct Case {
        int row;
        int subRow;
        ButtonFunction code;
    };
    // In these cases the stored code is the submenu row plus a base for the group: 10 for row 7,
    // 20 for row 8, 30 for row 10 and 40 for row 9. Row 9 with submenu row 2 thus stores 42.
    const Case cases[] = {{7, 4, 14}, {8, 10, 30}, {10, 1, 31}, {9, 2, 42}, {9, 3, 43}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setButtons(kFactoryButtons);
        // The cases share one fixture, so the count is reset for each.
        menuDone = 0;
        ASSERT_TRUE(open(2));
        moveTo(menu, rowCentre(menu->rowGeometry(), c.row));
        QPointer<FunctionSubMenu> sub = menu->subMenu();
        ASSERT_TRUE(sub);
        click(sub, rowCentre(sub->rowGeometry(), c.subRow));
        EXPECT_EQ(buttons()[2], c.code);
        EXPECT_EQ(menuDone, 1);
        EXPECT_FALSE(menu->isVisible());
        EXPECT_FALSE(sub->isVisible());
        deleteClosedWindows();
        EXPECT_TRUE(menu.isNull());
        EXPECT_TRUE(sub.isNull());
    }
}

TEST_F(FunctionMenuTest, ARowIsPaintedFromTheOverImageAndFromTheDownImageWhilePressed) {
    const QImage normal = skinImage(QStringLiteral("menu_normal.jpg"));
    const QImage over = skinImage(QStringLiteral("menu_over.jpg"));
    const QImage down = skinImage(QStringLiteral("menu_down.jpg"));
    ASSERT_TRUE(open(1));
    const skin::MenuGeometry& geometry = menu->rowGeometry();
    // Near the left edge, clear of the centred captions.
    const QPoint inRow4(3, 3 * geometry.rowHeight + 3);
    const QPoint inRow1(3, 3);
    // If the images were alike at this pixel, the checks below could not tell which one was
    // painted.
    ASSERT_NE(over.pixel(inRow4), normal.pixel(inRow4));
    ASSERT_NE(down.pixel(inRow4), over.pixel(inRow4));

    moveTo(menu, rowCentre(geometry, 4));
    EXPECT_EQ(menu->hoverRow(), 4);
    QImage painted = menu->render();
    EXPECT_EQ(painted.pixel(inRow4), over.pixel(inRow4));
    EXPECT_EQ(painted.pixel(inRow1), normal.pixel(inRow1));

    sendMouse(menu, QEvent::MouseButtonPress, rowCentre(geometry, 4), Qt::LeftButton,
              Qt::LeftButton);
    painted = menu->render();
    EXPECT_EQ(painted.pixel(inRow4), down.pixel(inRow4));
    EXPECT_EQ(buttons(), kFactoryButtons) << "nothing is stored before the release";
}

TEST_F(FunctionMenuTest, AReleaseOnAGroupRowTheBottomLineOrOutsideKeepsTheMenuOpen) {
    ASSERT_TRUE(open(1));
    const skin::MenuGeometry& geometry = menu->rowGeometry();
    click(menu, rowCentre(geometry, 7));
    // The last pixel line lies below row 10 and belongs to no row.
    click(menu, {geometry.width / 2, geometry.height() - 1});
    // Pressed on row 2, dragged out and released outside.
    sendMouse(menu, QEvent::MouseButtonPress, rowCentre(geometry, 2), Qt::LeftButton,
              Qt::LeftButton);
    // The left button stays held during the drag, and x = -20 is left of the menu.
    sendMouse(menu, QEvent::MouseMove, {-20, 5}, Qt::NoButton, Qt::LeftButton);
    sendMouse(menu, QEvent::MouseButtonRelease, {-20, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(buttons(), kFactoryButtons);
    EXPECT_EQ(menuDone, 0);
}

// Qt gives the pointer to the popup shown last, the submenu, wherever the pointer is.
TEST_F(FunctionMenuTest, ThePointerOverTheMenuReachesItThroughTheSubmenu) {
    ASSERT_TRUE(open(2));
    const skin::MenuGeometry& geometry = menu->rowGeometry();
    // Gives a menu row in the submenu's coordinates, since a popup receives events in its own. The
    // point lies outside the submenu's rectangle.
    const auto onMenuRow = [&](FunctionSubMenu* sub, int row) {
        return sub->mapFromGlobal(menu->mapToGlobal(rowCentre(geometry, row)));
    };
    moveTo(menu, rowCentre(geometry, 8));
    QPointer<FunctionSubMenu> sub = menu->subMenu();
    ASSERT_TRUE(sub);
    moveTo(sub, rowCentre(sub->rowGeometry(), 2));
    EXPECT_EQ(sub->hoverRow(), 2);

    moveTo(sub, onMenuRow(sub, 7));
    EXPECT_EQ(menu->hoverRow(), 7);
    ASSERT_NE(menu->subMenu(), nullptr);
    EXPECT_EQ(menu->subMenu()->menuRow(), 7) << "the hovered group's submenu replaces the other";
    // The earlier pointer referred to the submenu that was replaced, so the new one is fetched
    // before more events are sent.
    sub = menu->subMenu();

    // Pressed and released on row 4 of the menu, both arriving at the submenu.
    sendMouse(sub, QEvent::MouseButtonPress, onMenuRow(sub, 4), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(menu->hoverRow(), 4);
    EXPECT_EQ(menu->subMenu(), nullptr);
    // The press has taken the submenu away, so this release goes to the menu itself; it still
    // completes the choice of row 4.
    sendMouse(menu, QEvent::MouseButtonRelease, rowCentre(geometry, 4), Qt::LeftButton,
              Qt::NoButton);
    EXPECT_EQ(buttons()[2], 4);
    EXPECT_EQ(menuDone, 1);
}

// On Wayland a pointer that jumps onto the popup only enters it.
TEST_F(FunctionMenuTest, APointerEnteringARowHoversIt) {
    ASSERT_TRUE(open(2));
    const QPoint row7 = rowCentre(menu->rowGeometry(), 7);
    // No move event follows, so the hover and the submenu must come from the enter event alone.
    QEnterEvent enter{QPointF(row7), QPointF(row7), QPointF(menu->mapToGlobal(row7))};
    QApplication::sendEvent(menu, &enter);
    EXPECT_EQ(menu->hoverRow(), 7);
    ASSERT_NE(menu->subMenu(), nullptr);
}

TEST_F(FunctionMenuTest, APressOutsideClosesTheMenuAndTheOpeningReleaseChoosesNothing) {
    ASSERT_TRUE(open(1));
    const skin::MenuGeometry& geometry = menu->rowGeometry();
    // The release of the press on the caption arrives at the menu, here over row 3.
    moveTo(menu, rowCentre(geometry, 3));
    // The menu has seen no press before this release, so row 3 is hovered but its code is not
    // stored.
    sendMouse(menu, QEvent::MouseButtonRelease, rowCentre(geometry, 3), Qt::LeftButton,
              Qt::NoButton);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(buttons(), kFactoryButtons);

    moveTo(menu, rowCentre(geometry, 10));
    QPointer<FunctionSubMenu> sub = menu->subMenu();
    ASSERT_TRUE(sub);
    // The screen point (5, 5) is outside both windows, as the menu was opened at (100, 100) and
    // the submenu lies to its right. The right button closes them too.
    sendMouse(sub, QEvent::MouseButtonPress, sub->mapFromGlobal(QPoint(5, 5)), Qt::RightButton,
              Qt::RightButton);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(sub->isVisible());
    EXPECT_EQ(buttons(), kFactoryButtons);
    EXPECT_EQ(menuDone, 0);
}

TEST_F(FunctionMenuTest, WithoutUserMacrosTheMacroGroupOpensNothing) {
    // The three names stay in the skin; the count alone decides whether the group has a submenu.
    skin.userMacroCount = 0;
    ASSERT_TRUE(open(1));
    moveTo(menu, rowCentre(menu->rowGeometry(), 9));
    EXPECT_EQ(menu->hoverRow(), 9);
    EXPECT_EQ(menu->subMenu(), nullptr);
    moveTo(menu, rowCentre(menu->rowGeometry(), 8));
    ASSERT_NE(menu->subMenu(), nullptr);
    // Another row takes the submenu away.
    moveTo(menu, rowCentre(menu->rowGeometry(), 5));
    EXPECT_EQ(menu->subMenu(), nullptr);
}

TEST_F(FunctionMenuTest, AChoiceKeepsAPrimaryClick) {
    struct Case {
        const char* what;
        Buttons before;
        int button;
        int row;
        Buttons after;
    };
    // At least one button must keep code 1. Giving button 0 code 2 would remove the only one, so
    // button 1 gets it instead. Button 7 has no next button, so its choice is dropped. With a
    // second 1 on button 1, button 0 simply takes code 4.
    const Case cases[] = {
        {"the next button takes the only click",
         kFactoryButtons,
         0,
         2,
         {2, 1, 3, 5, 4, 16, 15, 13}},
        {"the last button keeps it", {2, 3, 4, 5, 6, 11, 12, 1}, 7, 2, {2, 3, 4, 5, 6, 11, 12, 1}},
        {"another button still clicks",
         {1, 1, 3, 5, 4, 16, 15, 13},
         0,
         4,
         {4, 1, 3, 5, 4, 16, 15, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setButtons(c.before);
        ASSERT_TRUE(open(c.button));
        click(menu, rowCentre(menu->rowGeometry(), c.row));
        EXPECT_EQ(buttons(), c.after);
        deleteClosedWindows();
    }
}

TEST_F(FunctionMenuTest, EscapeOrTheCallerClosesBothWindowsWithoutAChoice) {
    // Each closer runs with the menu and submenu both open, and closing either one must take the
    // other with it.
    const std::pair<const char*, std::function<void(FunctionMenu*)>> closers[] = {
        {"Escape on the menu", [](FunctionMenu* m) { pressKey(m, Qt::Key_Escape); }},
        {"Escape on the submenu", [](FunctionMenu* m) { pressKey(m->subMenu(), Qt::Key_Escape); }},
        {"the caller", [](FunctionMenu* m) { m->close(); }},
    };
    for (const auto& [what, closeMenu] : closers) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(open(3));
        moveTo(menu, rowCentre(menu->rowGeometry(), 8));
        QPointer<FunctionSubMenu> sub = menu->subMenu();
        ASSERT_TRUE(sub);
        closeMenu(menu);
        EXPECT_FALSE(menu->isVisible());
        EXPECT_FALSE(sub->isVisible());
        deleteClosedWindows();
        EXPECT_TRUE(menu.isNull());
        EXPECT_TRUE(sub.isNull());
    }
    // Neither value is reset between the rounds, so a choice made in any of them would show here.
    EXPECT_EQ(buttons(), kFactoryButtons);
    EXPECT_EQ(menuDone, 0);
}

TEST_F(FunctionMenuTest, TheMenuClosesWhenTheMainWindowHidesOrMinimises) {
    const std::pair<const char*, std::function<void(QWidget&)>> leaves[] = {
        {"hidden to the tray", [](QWidget& w) { w.hide(); }},
        {"minimised", [](QWidget& w) { w.showMinimized(); }},
    };
    for (const auto& [what, leave] : leaves) {
        SCOPED_TRACE(what);
        QWidget mainWindow;
        mainWindow.show();
        // Does not use open(), which passes no parent: here the menu needs a main window whose
        // hiding it can follow.
        menu = openFunctionMenu(&mainWindow, {100, 100}, 1, profile, skin, [this] { ++menuDone; });
        ASSERT_TRUE(menu);
        moveTo(menu, rowCentre(menu->rowGeometry(), 8));
        QPointer<FunctionSubMenu> sub = menu->subMenu();
        ASSERT_TRUE(sub);
        leave(mainWindow);
        EXPECT_FALSE(menu->isVisible());
        EXPECT_FALSE(sub->isVisible());
        deleteClosedWindows();
        EXPECT_TRUE(menu.isNull());
    }
    EXPECT_EQ(buttons(), kFactoryButtons);
    EXPECT_EQ(menuDone, 0);
}

TEST_F(FunctionMenuTest, MenuAndSubmenuStayOnTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Leaves 40 pixels to the right of and below the requested place, so a menu larger than that
    // has to be shifted to fit.
    ASSERT_TRUE(open(1, screen.bottomRight() - QPoint(40, 40)));
    EXPECT_TRUE(screen.contains(menu->frameGeometry())) << "menu past the corner";
    menu->close();
    deleteClosedWindows();

    // No room on the right for the submenu: it opens on the menu's left.
    ASSERT_TRUE(open(1, QPoint(screen.right() - 200, screen.top() + 100)));
    // The menu must have stayed where it was asked to open; a shifted menu would no longer test
    // the lack of room on its right.
    ASSERT_EQ(menu->x(), screen.right() - 200);
    moveTo(menu, rowCentre(menu->rowGeometry(), 7));
    FunctionSubMenu* sub = menu->subMenu();
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(screen.contains(sub->frameGeometry()));
    EXPECT_EQ(sub->x(), menu->x() - sub->width());
}

}  // namespace
}  // namespace mdx::app
