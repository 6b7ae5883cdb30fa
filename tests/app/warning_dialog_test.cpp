#include "app/warning_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "skin/layout_loaders.h"
#include "skin/qt/mask_region.h"
#include "source_paths.h"
#include "support/recording_notifier.h"

namespace mdx::app {
namespace {

const QString kSkins = QString::fromUtf8(MDX_SOURCE_DIR) + QStringLiteral("/res/skins");

QImage skinImage(const QString& name) {
    return QImage(QDir(kSkins).filePath(name)).convertToFormat(QImage::Format_RGB32);
}

void sendMouse(QWidget* to, QEvent::Type type, QPoint local, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(local), QPointF(to->mapToGlobal(local)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

void clickAt(QWidget* to, QPoint local) {
    sendMouse(to, QEvent::MouseMove, local, Qt::NoButton, Qt::NoButton);
    sendMouse(to, QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton);
    sendMouse(to, QEvent::MouseButtonRelease, local, Qt::LeftButton, Qt::NoButton);
}

void pressKey(QWidget* to, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

class WarningDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        skin::loadAllLayouts(std::filesystem::path(kSkins.toStdString()), UiLanguage::english(),
                             layouts, notifier);
        ASSERT_TRUE(notifier.messages.empty());
        skin.skinsDir = kSkins;
        skin.layouts = &layouts;
        skin.uiLanguage = UiLanguage::english();
    }

    QPoint centreOf(int area) const {
        const skin::LayoutArea& a = layouts.warningLayout[area];
        return {a.x + a.width / 2, a.y + a.height / 2};
    }

    // Runs the warning; act gets the open popup from inside its loop. A dialog that act
    // left open is cancelled, so a failing test cannot hang.
    bool runWarning(const std::function<void(WarningDialog&)>& act) {
        QTimer::singleShot(0, [&] {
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

    skin::SkinLayouts layouts;
    test::RecordingNotifier notifier;
    PopupSkin skin;
};

TEST_F(WarningDialogTest, ConfirmGoesOnAndCancelOrEscapeDoNot) {
    EXPECT_TRUE(runWarning([&](WarningDialog& d) { clickAt(&d, centreOf(0)); }));
    EXPECT_FALSE(runWarning([&](WarningDialog& d) { clickAt(&d, centreOf(1)); }));
    EXPECT_FALSE(runWarning([](WarningDialog& d) { pressKey(&d, Qt::Key_Escape); }));
    // A compositor dismisses popups when another program is clicked.
    EXPECT_FALSE(runWarning([](WarningDialog& d) { d.close(); }));
}

TEST_F(WarningDialogTest, EnterAndAReleaseOutsideTheButtonsDoNothing) {
    EXPECT_TRUE(runWarning([&](WarningDialog& d) {
        pressKey(&d, Qt::Key_Return);
        pressKey(&d, Qt::Key_Enter);
        clickAt(&d, centreOf(2));
        clickAt(&d, {1, 1});
        clickAt(&d, {-30, -30});  // outside: a popup would close, the warning waits
        EXPECT_TRUE(d.isVisible());
        clickAt(&d, centreOf(0));
    }));
}

TEST_F(WarningDialogTest, ShapedByItsMaskAndTheHoveredButtonFromTheOverImage) {
    const QImage mask = skinImage(QStringLiteral("warning_mask.jpg"));
    const QImage normal = skinImage(QStringLiteral("warning_normal.jpg"));
    const QImage over = skinImage(QStringLiteral("warning_over.jpg"));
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
    ASSERT_NE(over.pixel(corner(1)), normal.pixel(corner(1)));
    sendMouse(&dialog, QEvent::MouseMove, centreOf(1), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(dialog.hover(), skin::WarningButton::Cancel);
    const QImage painted = dialog.render();
    EXPECT_EQ(painted.pixel(corner(1)), over.pixel(corner(1)));
    EXPECT_EQ(painted.pixel(corner(0)), normal.pixel(corner(0)));
}

}  // namespace
}  // namespace mdx::app
