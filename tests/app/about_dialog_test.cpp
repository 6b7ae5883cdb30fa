/*
 * Shows the about dialog and checks that its size is fixed and holds its title, its version text
 * and its own layout.
 */
#include "app/about_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>

namespace mdx::app {
namespace {

TEST(AboutDialogTest, HasAFixedSizeThatHoldsItsTitleAndTextsAndCannotBeMaximised) {
    AboutDialog about{QIcon()};
    about.show();
    QApplication::processEvents();

    EXPECT_EQ(about.minimumSize(), about.maximumSize()) << "fixed";
    EXPECT_FALSE(about.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(about.windowFlags() & Qt::WindowCloseButtonHint);
    const int title = QFontMetrics(QApplication::font()).horizontalAdvance(about.windowTitle());
    // A size hint leaves out the title bar, so the title's width and kTitleBarRoom together set a
    // lower bound of their own for the dialog's width.
    EXPECT_GE(about.width(), title + AboutDialog::kTitleBarRoom);
    const auto* version = about.findChild<QLabel*>(QStringLiteral("version"));
    ASSERT_NE(version, nullptr);
    EXPECT_GE(version->width(), version->fontMetrics().horizontalAdvance(version->text()));
    EXPECT_GE(about.height(), about.sizeHint().height());
}

}  // namespace
}  // namespace mdx::app
