// The real program on a real X server: Xvfb with trayer as the system tray, driven with xdotool
// (real X input, which follows the window's shape). Skipped where those programs are missing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include <QApplication>
#include <QFrame>
#include <string_view>

#include "app/editable_list.h"
#include "app/menu_tree.h"
#include "app/skin/layout_rect.h"
#include "app/skin/skin_fonts.h"
#include "app/skin_menu.h"
#include "ini/ini.h"
#include "profile/profile_io.h"
#include "skin/function_menu_plan.h"
#include "skin/layout_loaders.h"
#include "skin/page_areas.h"
#include "source_paths.h"
#include "support/mask_hole.h"
#include "support/patience.h"
#include "support/recording_notifier.h"
#include "support/report_log.h"
#include "support/xvfb_server.h"

namespace {

constexpr qsizetype kStartLines = mdx::test::kStartReports;
constexpr qsizetype kApplyLines = mdx::test::kApplyReports;

// Each check runs an X client: every 100 ms is often enough.
bool waitUntil(const std::function<bool()>& condition, int patienceMs = mdx::test::kPatienceMs) {
    return mdx::test::waitUntil(condition, std::chrono::milliseconds(100),
                                std::chrono::milliseconds(patienceMs));
}

class DesktopSession : public ::testing::Test {
  protected:
    QTemporaryDir temp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A server of the test's own, on a display it chose itself: tests in other processes run
    // theirs beside it. It does not reset when its last client leaves, which would refuse
    // trayer for a moment.
    std::optional<mdx::test::XvfbServer> xvfb;
    QProcess trayer;
    QProcess program;

    void SetUp() override {
        for (const char* tool : {"Xvfb", "trayer", "xdotool", "xwininfo"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty()) {
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        xvfb.emplace("1280x1024x24");
        ASSERT_FALSE(xvfb->display().empty()) << "Xvfb did not start";
        env.insert("DISPLAY", QString::fromStdString(xvfb->display()));
        QDir(temp.path()).mkpath("runtime");
        QFile::setPermissions(temp.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("XDG_RUNTIME_DIR", temp.filePath("runtime"));
        env.insert("XDG_CONFIG_HOME", temp.filePath("config"));
        env.insert("XDG_CURRENT_DESKTOP", "");
        env.remove("QT_QPA_PLATFORM");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        // Under LeakSanitizer: the system D-Bus library Qt's tray probes keeps a buffer to the
        // end of the process.
        QFile suppressions(temp.filePath("lsan.supp"));
        ASSERT_TRUE(suppressions.open(QFile::WriteOnly));
        suppressions.write("leak:libdbus-1.so\n");
        suppressions.close();
        env.insert("LSAN_OPTIONS", "suppressions=" + suppressions.fileName());
        trayer.setProcessEnvironment(env);
        trayer.start("trayer", {"--edge", "top", "--align", "right", "--height", "24"});
        ASSERT_TRUE(waitUntil([this] { return xdotool({"search", "--class", "trayer"}) != ""; }));
    }

    void TearDown() override {
        // The clients first, then their server.
        for (QProcess* process : {&program, &trayer}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(3000)) {
                    process->kill();
                    process->waitForFinished(3000);
                }
            }
        }
        xvfb.reset();
    }

    QString run(const QString& tool, const QStringList& args) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(tool, args);
        process.waitForFinished(mdx::test::kPatienceMs);
        return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    }
    QString xdotool(const QStringList& args) { return run("xdotool", args); }

    bool windowShown() {
        return !xdotool({"search", "--onlyvisible", "--name", "MIRODEX"}).isEmpty();
    }

    // Screen geometry of a window of the program listed by xwininfo with the given size.
    std::optional<QRect> programWindowOfSize(const QString& size) {
        const QString tree = run("xwininfo", {"-root", "-tree"});
        const QRegularExpression line(QStringLiteral("\"mdx-gmouse\"\\)\\s+%1\\+-?\\d+\\+-?\\d+"
                                                     "\\s+\\+(-?\\d+)\\+(-?\\d+)")
                                          .arg(QRegularExpression::escape(size)));
        const auto match = line.match(tree);
        if (!match.hasMatch()) {
            return std::nullopt;
        }
        const QStringList wh = size.split('x');
        return QRect(match.captured(1).toInt(), match.captured(2).toInt(), wh[0].toInt(),
                     wh[1].toInt());
    }

    int runSecondStart() {
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(MDX_BINARY, {"--simulate"});
        second.waitForFinished(mdx::test::kPatienceMs);
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

    // The "data" of the feature reports of a report log, in order.
    static QList<QByteArray> featureLines(const QString& log) {
        QFile file(log);
        QList<QByteArray> data;
        if (!file.open(QFile::ReadOnly)) {
            return data;
        }
        const QRegularExpression pattern(
            QStringLiteral("\"dir\": \"feature\".*\"data\": \"([0-9a-f]*)\""));
        for (const QByteArray& line : file.readAll().split('\n')) {
            const auto match = pattern.match(QString::fromLatin1(line));
            if (match.hasMatch()) {
                data.push_back(match.captured(1).toLatin1());
            }
        }
        return data;
    }

    QPoint windowOrigin(const QString& window) {
        const QString shell = xdotool({"getwindowgeometry", "--shell", window});
        const QRegularExpression x(QStringLiteral("X=(-?\\d+)"));
        const QRegularExpression y(QStringLiteral("Y=(-?\\d+)"));
        return {x.match(shell).captured(1).toInt(), y.match(shell).captured(1).toInt()};
    }

    // A data folder of the shipped files, the interface in English.
    std::filesystem::path englishDataFolder() {
        const std::filesystem::path data =
            std::filesystem::path(temp.path().toStdString()) / "data";
        std::filesystem::create_directories(data);
        for (const char* file : {"config.ini", "Macro_EN.dat", "Macro_CN.dat", "constMacro.dat"}) {
            std::filesystem::copy_file(std::filesystem::path(MDX_SOURCE_DIR) / "res" / file,
                                       data / file);
        }
        EXPECT_TRUE(mdx::ini::writeString(data / "config.ini", "Init", "VER_SEL", "1"));
        return data;
    }

    // The English window of the simulated mouse on dataDir, shown, with the reports of its start
    // in log; layouts and origin tell where its areas are on the screen.
    void startWindow(const QString& dataDir, const QString& log) {
        program.setProcessEnvironment(env);
        program.start(MDX_BINARY, {"--simulate", "--report-log", log, "--data-dir", dataDir});
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(waitUntil([this] { return windowShown(); }))
            << program.readAllStandardError().toStdString();
        ASSERT_TRUE(waitUntil([&] { return featureLines(log).size() == kStartLines; }));
        mdx::test::RecordingNotifier notifier;
        mdx::skin::loadAllLayouts(std::filesystem::path(MDX_SOURCE_DIR) / "res/skins",
                                  mdx::UiLanguage::english(), layouts, notifier);
        windowId = xdotool({"search", "--onlyvisible", "--name", "MIRODEX"}).section('\n', 0, 0);
        origin = windowOrigin(windowId);
    }
    mdx::skin::SkinLayouts layouts;
    QString windowId;
    QPoint origin;
    QPoint centre(const mdx::skin::LayoutArea& area) const {
        return origin + QPoint(area.x + area.width / 2, area.y + area.height / 2);
    }

    static QString sizeOf(const mdx::skin::MenuGeometry& menu) {
        return QStringLiteral("%1x%2").arg(menu.width).arg(menu.rows * menu.rowHeight + 1);
    }

    // The server delivers the motion before the click, and the program reads them in order:
    // what a click does is waited for where it shows.
    void moveTo(QPoint at) {
        xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
    }
    void clickAt(QPoint at) {
        moveTo(at);
        xdotool({"click", "1"});
    }

    void pressAltF4() {
        const QString window = xdotool({"search", "--onlyvisible", "--name", "MIRODEX"});
        xdotool({"windowfocus", "--sync", window.section('\n', 0, 0)});
        xdotool({"key", "alt+F4"});
    }
};

TEST_F(DesktopSession, SecondStartAltF4AndTheTrayMenuExit) {
    const QString log = temp.filePath("reports.jsonl");
    program.setProcessEnvironment(env);
    program.start(MDX_BINARY, {"--simulate", "--report-log", log});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(waitUntil([this] { return windowShown(); }))
        << program.readAllStandardError().toStdString();

    pressAltF4();
    ASSERT_TRUE(waitUntil([this] { return !windowShown(); })) << "Alt+F4 hides the window";
    EXPECT_FALSE(program.waitForFinished(300)) << "hidden, not ended";

    EXPECT_EQ(runSecondStart(), 0);
    EXPECT_TRUE(waitUntil([this] { return windowShown(); })) << "the second start shows it";

    pressAltF4();
    ASSERT_TRUE(waitUntil([this] { return !windowShown(); }));

    // The tray icon sits in trayer's panel; a right click opens the menu at the cursor.
    std::optional<QRect> icon;
    ASSERT_TRUE(waitUntil([&] { return (icon = programWindowOfSize("22x22")).has_value(); }));
    const QPoint iconCentre = icon->center();
    mdx::app::SkinMenu trayMenu;
    trayMenu.setItemFont(mdx::skin::languageFont(mdx::UiLanguage::english()));
    trayMenu.load(mdx::app::PopupMenu::Tray, mdx::UiLanguage::english());
    const QSize traySize = trayMenu.popupMenu()->sizeHint();
    std::optional<QRect> menu;
    // A click that reaches the panel before the icon is embedded is lost: click again.
    ASSERT_TRUE(waitUntil([&] {
        xdotool({"mousemove", QString::number(iconCentre.x()), QString::number(iconCentre.y()),
                 "click", "3"});
        return waitUntil(
            [&] {
                menu = programWindowOfSize(
                    QStringLiteral("%1x%2").arg(traySize.width()).arg(traySize.height()));
                return menu.has_value() &&
                       !xdotool({"search", "--onlyvisible", "--classname", "mdx-gmouse"}).isEmpty();
            },
            5000);
    }));
    // "Exit Driver" is the last item.
    QMenu* items = trayMenu.popupMenu();
    clickAt(menu->topLeft() + items->actionGeometry(items->actions().back()).center());
    ASSERT_TRUE(program.waitForFinished(mdx::test::kPatienceMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

    QFile reports(log);
    ASSERT_TRUE(reports.open(QFile::ReadOnly));
    const QList<QByteArray> lines = reports.readAll().trimmed().split('\n');
    EXPECT_EQ(lines.size(), kStartLines + 1);
    EXPECT_TRUE(lines.back().contains("\"0720000000000000\"")) << lines.back().toStdString();
}

// The window driven as a user drives it: a function chosen from a submenu of the real function
// menu, a DPI value, apply; the report log then holds the fifteen reports of exactly that
// profile. A click in a hole of the window's shape goes to the window below.
TEST_F(DesktopSession, FunctionMenuDpiAndApplyWithARealPointer) {
    using namespace mdx;
    const std::filesystem::path data = englishDataFolder();
    const QString dataDir = QString::fromStdString(data.string());
    const QString log = temp.filePath("reports.jsonl");
    ASSERT_NO_FATAL_FAILURE(startWindow(dataDir, log));
    const std::filesystem::path skins = std::filesystem::path(MDX_SOURCE_DIR) / "res/skins";

    // Button 2's caption opens the menu; its row 7 opens a submenu beside it.
    constexpr int kButton = 2;
    constexpr int kRow = 7;
    constexpr int kSubRow = 2;
    clickAt(centre(layouts.mainLayout[skin::kFirstFunctionArea + kButton]));
    const QImage menuMask(QString::fromStdString((skins / "menu_mask.jpg").string()));
    const QImage subMask(QString::fromStdString((skins / "advanced menu_mask.jpg").string()));
    const skin::MenuGeometry menu = skin::menuGeometry(menuMask.width(), menuMask.height());
    const skin::MenuGeometry sub =
        skin::subMenuGeometry(subMask.width(), subMask.height(), skin::subMenuRowCount(kRow, 0));
    std::optional<QRect> menuWindow;
    ASSERT_TRUE(waitUntil([&] {
        return (menuWindow = programWindowOfSize(sizeOf(menu))).has_value();
    })) << "the function menu opens";
    moveTo(menuWindow->topLeft() +
           QPoint(menu.width / 2, (kRow - 1) * menu.rowHeight + menu.rowHeight / 2));
    std::optional<QRect> subWindow;
    ASSERT_TRUE(waitUntil([&] {
        return (subWindow = programWindowOfSize(sizeOf(sub))).has_value();
    })) << "the submenu opens beside the row";
    clickAt(subWindow->topLeft() +
            QPoint(sub.width / 2, (kSubRow - 1) * sub.rowHeight + sub.rowHeight / 2));
    ASSERT_TRUE(waitUntil([&] { return !programWindowOfSize(sizeOf(menu)).has_value(); }))
        << "a choice closes the menu";

    // Stage 1's largest DPI, then apply.
    constexpr int kStage = 1;
    constexpr int kStep = 11;
    clickAt(centre(layouts.mainLayout[66 + kStage * skin::kDpiGridSteps + kStep]));
    clickAt(centre(layouts.mainLayout[3]));
    ASSERT_TRUE(waitUntil([&] { return featureLines(log).size() == kStartLines + kApplyLines; }))
        << featureLines(log).size() << " reports";

    // A hole of the shape: the window under the pointer there is not ours.
    const QImage shape(QString::fromStdString((skins / "main_mask.jpg").string()));
    const std::optional<QPoint> hole = mdx::test::holeOf(shape);
    ASSERT_TRUE(hole.has_value());
    moveTo(origin + *hole);
    const QString under = xdotool({"getmouselocation", "--shell"});
    EXPECT_FALSE(under.contains("WINDOW=" + windowId + "\n") ||
                 under.endsWith("WINDOW=" + windowId))
        << under.toStdString();

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(mdx::test::kPatienceMs));

    // What was applied is what is stored, and it holds the two choices.
    const MouseProfile applied =
        loadProfile(data / "config.ini", 1, false, mdx::UiLanguage::english());
    EXPECT_EQ(applied.buttonFunction[kButton], skin::subMenuRowCode(kRow, kSubRow, 0));
    EXPECT_EQ(applied.dpiSet[kStage], kStep);
    const QString reference = temp.filePath("reference.jsonl");
    QProcess apply;
    apply.setProcessEnvironment(env);
    apply.start(MDX_BINARY,
                {"apply", "--simulate", "--report-log", reference, "--data-dir", dataDir});
    ASSERT_TRUE(apply.waitForFinished(mdx::test::kPatienceMs));
    const QList<QByteArray> sent = featureLines(log);
    ASSERT_GE(sent.size(), kStartLines + kApplyLines);
    EXPECT_EQ(sent.mid(kStartLines, kApplyLines), featureLines(reference).mid(0, kApplyLines));
    EXPECT_NE(sent.mid(kStartLines - kApplyLines, kApplyLines), sent.mid(kStartLines, kApplyLines))
        << "the new bytes were sent";
}

// A 12-step macro fills the step list past its end. A right click on a line near its end and
// Delete remove the step of that line; with the mouse unplugged (the program stays, as
// KeepRunning asks), apply says so and the report log gains nothing.
TEST_F(DesktopSession, RightClickDeleteInAScrolledListAndApplyWhileDisconnected) {
    using namespace mdx;
    const std::filesystem::path data = englishDataFolder();
    ASSERT_TRUE(ini::writeString(data / "config.ini", "Options", "KeepRunning", "1"));
    const QString dataDir = QString::fromStdString(data.string());
    QStringList steps;
    for (const char key : std::string_view("abcdefghijkl")) {
        steps << QStringLiteral("%1:down 10").arg(key);
    }
    constexpr int kMacro = 6;  // the last of the factory macros
    QProcess edit;
    edit.setProcessEnvironment(env);
    edit.start(MDX_BINARY, {"macros", "steps", QString::number(kMacro), steps.join(", "),
                            "--data-dir", dataDir});
    ASSERT_TRUE(edit.waitForFinished(mdx::test::kPatienceMs));
    ASSERT_EQ(edit.exitCode(), 0) << edit.readAllStandardError().toStdString();

    const QString log = temp.filePath("reports.jsonl");
    ASSERT_NO_FATAL_FAILURE(startWindow(dataDir, log));
    clickAt(centre(layouts.mainLayout[skin::kAdvancedTabArea]));

    // The lists as the program lays them out, in its font and size: the macro's row in the
    // macro list, and the step list scrolled to its end.
    const QRect macroRect = skin::toQRect(layouts.macroListRect);
    const QRect eventRect = skin::toQRect(layouts.eventListRect);
    app::EditableList lines;
    lines.setFont(skin::englishFont());
    lines.setFrameShape(QFrame::NoFrame);
    lines.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int line = 0; line < 2 * steps.size() - 1; ++line) {
        lines.addItem(QString::number(line));
    }
    lines.resize(eventRect.size());
    lines.show();
    const int rowHeight = lines.sizeHintForRow(0);
    clickAt(origin + macroRect.topLeft() + QPoint(20, (kMacro - 1) * rowHeight + rowHeight / 2));
    lines.scrollToBottom();
    QApplication::processEvents();
    // Line 20 holds the press of the eleventh key, k.
    constexpr int kLine = 20;
    const QPoint onLine =
        origin + eventRect.topLeft() + lines.visualItemRect(lines.item(kLine)).center();
    moveTo(onLine);
    xdotool({"click", "3"});
    app::SkinMenu macroMenu;
    macroMenu.setItemFont(skin::englishFont());
    macroMenu.load(app::PopupMenu::EventList, mdx::UiLanguage::english());
    const QSize menuSize = macroMenu.popupMenu()->sizeHint();
    ASSERT_TRUE(waitUntil([&] {
        return programWindowOfSize(
                   QStringLiteral("%1x%2").arg(menuSize.width()).arg(menuSize.height()))
            .has_value();
    })) << "the step's menu opens";
    // Up from nothing chosen reaches the menu's last item, Delete.
    xdotool({"key", "--delay", "100", "Up", "Return"});
    clickAt(centre(layouts.advancedLayout[5]));  // save

    const auto savedSteps = [&] {
        QProcess list;
        list.setProcessEnvironment(env);
        list.start(MDX_BINARY, {"macros", "--data-dir", dataDir});
        list.waitForFinished(mdx::test::kPatienceMs);
        const QString text = QString::fromUtf8(list.readAllStandardOutput());
        const QRegularExpression stepsOf(QStringLiteral("steps: (.*)"));
        QString last;
        for (auto it = stepsOf.globalMatch(text); it.hasNext();) {
            last = it.next().captured(1).trimmed();
        }
        return last;
    };
    EXPECT_TRUE(waitUntil([&] { return savedSteps().count(", ") == 10; }))
        << savedSteps().toStdString();
    const QString saved = savedSteps();
    EXPECT_FALSE(saved.contains("K:down")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("J:down") && saved.contains("L:down")) << saved.toStdString();

    // Unplugged, then apply.
    QProcess unplug;
    unplug.setProcessEnvironment(env);
    unplug.start(MDX_BINARY, {"sim", "unplug"});
    ASSERT_TRUE(unplug.waitForFinished(mdx::test::kPatienceMs));
    ASSERT_EQ(unplug.exitCode(), 0) << unplug.readAllStandardError().toStdString();
    EXPECT_FALSE(program.waitForFinished(300)) << "KeepRunning keeps the program";
    const auto messageBoxes = [&] {
        return xdotool({"search", "--onlyvisible", "--name", "^mdx-gmouse$"});
    };
    ASSERT_TRUE(messageBoxes().isEmpty());
    clickAt(centre(layouts.mainLayout[3]));  // apply
    EXPECT_TRUE(waitUntil([&] { return !messageBoxes().isEmpty(); }))
        << "the window says that nothing reached the mouse";
    EXPECT_EQ(featureLines(log).size(), kStartLines) << "nothing the mouse took";
}

}  // namespace
