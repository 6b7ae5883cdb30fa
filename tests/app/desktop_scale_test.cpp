// The window at a desktop scale of 1.5 and 2. Qt reads QT_SCALE_FACTOR when the application
// starts, so the scaled checks run in a run of this program of their own with the scale set;
// in this run they check the window at scale 1.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <utility>
#include <vector>

#include "app/skin/mask_region.h"
#include "app/skin/skin_images.h"
#include "app/window_fixture.h"
#include "skin/page_areas.h"
#include "support/patience.h"

namespace mdx::app {
namespace {

constexpr const char* kScaledTest = "ScaledWindow.KeepsItsSizeOutlineAndHitAreas";

class ScaledWindow : public StartedWindowFixture {
  protected:
    // A left click at the middle of a main-layout area, in the window's own coordinates.
    void clickMain(int area) {
        const skin::LayoutArea& rect = skin->layouts().mainLayout[area];
        const QPoint at(rect.x + rect.width / 2, rect.y + rect.height / 2);
        for (const QEvent::Type type :
             {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButton button =
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            const Qt::MouseButtons held =
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent event(type, at, window->mapToGlobal(at), button, held, Qt::NoModifier);
            QApplication::sendEvent(window, &event);
        }
    }
};

TEST_F(ScaledWindow, KeepsItsSizeOutlineAndHitAreas) {
    const qreal scale =
        qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qgetenv("QT_SCALE_FACTOR").toDouble() : 1;
    EXPECT_EQ(window->devicePixelRatioF(), scale);
    const QSize skinSize(800, 600);
    EXPECT_EQ(window->size(), skinSize);
    skin::SkinImages images(QStringLiteral(MDX_SOURCE_DIR "/res/skins"));
    EXPECT_EQ(window->mask(), skin::shapeFromMask(images.loadSkinImage("main_mask.jpg")));

    // The window shows the page composed in the screen's pixels, one to one.
    const QImage page = skin->composeWindow();
    EXPECT_EQ(page.size(), skin::deviceSize(skinSize, scale));
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), page.size());
    const skin::LayoutArea& title = skin->layouts().mainLayout[20];
    const QRect caption =
        QRectF(title.x * scale, title.y * scale, title.width * scale, title.height * scale)
            .toAlignedRect();
    EXPECT_EQ(shot.copy(caption), page.copy(caption));

    // Clicks at the middle of areas in window coordinates do what they do at scale 1.
    std::vector<std::pair<int, QPoint>> menus;
    skin->hooks().openFunctionMenu = [&](int button, QPoint at) { menus.emplace_back(button, at); };
    clickMain(27);
    ASSERT_EQ(menus.size(), 1u);
    const skin::LayoutArea& field = skin->layouts().mainLayout[27];
    EXPECT_EQ(menus[0].first, 2);
    EXPECT_EQ(menus[0].second, window->mapToGlobal(QPoint(field.x, field.y + field.height)));
    clickMain(113);  // stage 3 to step 11
    EXPECT_EQ(mouse->session->profiles().profile().get().dpiSet[3], 11);
    clickMain(skin::kAdvancedTabArea);
    EXPECT_EQ(skin->input().controller().currentPage(), skin::Page::Advanced);
}

TEST(DesktopScale, OneAndAHalfAndTwoKeepTheWindowsSizeOutlineAndHitAreas) {
    for (const char* scale : {"1.5", "2"}) {
        SCOPED_TRACE(scale);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
        // The run checks one test and writes no results of its own.
        for (const char* name : {"GTEST_OUTPUT", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX",
                                 "GTEST_SHARD_STATUS_FILE", "GTEST_FILTER"}) {
            env.remove(QString::fromLatin1(name));
        }
        QProcess run;
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=") + QString::fromLatin1(kScaledTest)});
        ASSERT_TRUE(run.waitForFinished(test::kPatienceMs));
        const QString output = QString::fromLocal8Bit(run.readAll());
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test.")))
            << output.toStdString();
    }
}

}  // namespace
}  // namespace mdx::app
