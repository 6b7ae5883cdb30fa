/*
 * Drives the warning popup with synthetic clicks and keys and checks the answer it returns, its
 * shape and its painting. The first two tests go through runWarning, which queues the interaction
 * before entering the blocking confirm call, so the popup is operated from inside its own event
 * loop. The last test builds a dialog directly and compares its rendered pixels with the shipped
 * skin images.
 */
#include "app/warning_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "app/skin/mask_region.h"
#include "skin/layout_loaders.h"
#include "source_paths.h"
#include "support/popup_skin_fixture.h"
#include "support/widget_input.h"

namespace mdx::app {
namespace {

using test::click;
using test::pressKey;
using test::sendMouse;
using test::shippedSkinImage;

class WarningDialogTest : public test::PopupSkinTest {
  protected:
    // Area 0 is the confirm button and area 1 the cancel button. The halves are integer divisions:
    // x 10 with width 25 gives 22, still inside the area.
    QPoint centreOf(int area) const {
        const skin::LayoutArea& a = layouts.warningLayout[area];
        return {a.x + a.width / 2, a.y + a.height / 2};
    }

    // Runs the warning; act gets the open popup from inside its loop. A dialog that act
    // left open is cancelled, so a failing test cannot hang.
    bool runWarning(const std::function<void(WarningDialog&)>& act) {
        // Must be queued before confirm blocks: the zero timer fires once the popup's loop runs.
        // Capturing by reference works because this frame stays alive until confirm returns.
        QTimer::singleShot(0, [&] {
            // QPointer turns null if the dialog is destroyed while act runs, so the visibility
            // check below never touches a deleted object.
            QPointer<WarningDialog> dialog =
                qobject_cast<WarningDialog*>(QApplication::activePopupWidget());
            ASSERT_TRUE(dialog);
            act(*dialog);
            if (dialog && dialog->isVisible()) {
                ADD_FAILURE() << "the warning is still open";
                dialog->close();
            }
        });
        return WarningDialog::confirm(nullptr, {120, 80}, skin);
    }
};

TEST_F(WarningDialogTest, ConfirmGoesOnAndCancelOrEscapeDoNot) {
    EXPECT_TRUE(runWarning([&](WarningDialog& d) { click(&d, centreOf(0)); }));
    EXPECT_FALSE(runWarning([&](WarningDialog& d) { click(&d, centreOf(1)); }));
    EXPECT_FALSE(runWarning([](WarningDialog& d) { pressKey(&d, Qt::Key_Escape); }));
    // A compositor dismisses popups when another program is clicked.
    EXPECT_FALSE(runWarning([](WarningDialog& d) { d.close(); }));
}

TEST_F(WarningDialogTest, EnterAndAReleaseOutsideTheButtonsDoNothing) {
    EXPECT_TRUE(runWarning([&](WarningDialog& d) {
        pressKey(&d, Qt::Key_Return);
        pressKey(&d, Qt::Key_Enter);
        click(&d, centreOf(2));
        click(&d, {1, 1});
        click(&d, {-30, -30});  // outside: a popup would close, the warning waits
        EXPECT_TRUE(d.isVisible());
        // Ends the loop with a true result, which also shows that none of the earlier input had
        // already settled the answer.
        click(&d, centreOf(0));
    }));
}

TEST_F(WarningDialogTest, ShapedByItsMaskAndTheHoveredButtonFromTheOverImage) {
    const QImage mask = shippedSkinImage(QStringLiteral("warning_mask.jpg"));
    const QImage normal = shippedSkinImage(QStringLiteral("warning_normal.jpg"));
    const QImage over = shippedSkinImage(QStringLiteral("warning_over.jpg"));
    ASSERT_FALSE(mask.isNull());
    WarningDialog dialog(nullptr, {50, 60}, skin);
    EXPECT_EQ(dialog.size(), mask.size());
    EXPECT_EQ(dialog.pos(), QPoint(50, 60));
    EXPECT_EQ(dialog.mask(), skin::shapeFromMask(mask));
    EXPECT_EQ(dialog.hover(), skin::WarningButton::None);

    // Inside each button, near its top-left corner: clear of the centred captions.
    const auto corner = [&](int area) {
        const skin::LayoutArea& a = layouts.warningLayout[area];
        return QPoint(a.x + 2, a.y + 2);
    };
    // Precondition for the pixel checks: if both images agreed here, the test could not tell a
    // hovered button from a normal one.
    ASSERT_NE(over.pixel(corner(1)), normal.pixel(corner(1)));
    sendMouse(&dialog, QEvent::MouseMove, centreOf(1), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(dialog.hover(), skin::WarningButton::Cancel);
    const QImage painted = dialog.render();
    EXPECT_EQ(painted.pixel(corner(1)), over.pixel(corner(1)));
    // The button that is not hovered must keep its normal look, so painting the whole over image
    // would fail.
    EXPECT_EQ(painted.pixel(corner(0)), normal.pixel(corner(0)));
}

}  // namespace
}  // namespace mdx::app
