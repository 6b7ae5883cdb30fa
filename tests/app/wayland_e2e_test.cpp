// The real program as a native Wayland client of a real compositor: a headless sway, the
// pointer of wl-pointer, keys typed with wtype, screenshots taken with grim. Positions come from
// the skin's layouts; the window's place on the output from sway's tree. Skipped where sway or
// its tools, or Qt's Wayland plugin, are missing.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "app/skin/mask_region.h"
#include "ini/ini.h"
#include "profile/profile_io.h"
#include "skin/function_menu_plan.h"
#include "skin/layout_loaders.h"
#include "skin/page_areas.h"
#include "source_paths.h"
#include "support/json_output.h"
#include "support/mask_hole.h"
#include "support/patience.h"
#include "support/recording_notifier.h"
#include "support/report_log.h"
#include "support/sway_session.h"

namespace {

namespace fs = std::filesystem;
using mdx::test::SwayOptions;
using mdx::test::SwaySession;

constexpr int kStartReports = mdx::test::kStartReports;
constexpr int kApplyReports = mdx::test::kApplyReports;

// Each check asks another process (sway, grim): every 50 ms is often enough.
bool waitUntil(const std::function<bool()>& condition) {
    return mdx::test::waitUntil(condition, std::chrono::milliseconds(50));
}

const fs::path kSkins = fs::path(MDX_SOURCE_DIR) / "res/skins";

QImage skinImage(const char* name) {
    return QImage(QString::fromStdString((kSkins / name).string()));
}

// The share of the pixels of `region` (in image coordinates) that the screenshot shows as the
// image shows them, the image's top-left at `at`: 1 where the image is drawn there unchanged.
double shownShare(const QImage& shot, QPoint at, const QImage& image, const QRegion& region) {
    int same = 0;
    int all = 0;
    for (const QRect& rect : region) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QPoint on = at + QPoint(x, y);
                if (!shot.rect().contains(on) || !image.rect().contains(x, y)) {
                    ++all;
                    continue;
                }
                const QColor a = shot.pixelColor(on);
                const QColor b = image.pixelColor(x, y);
                same += std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4 &&
                        std::abs(a.blue() - b.blue()) <= 4;
                ++all;
            }
        }
    }
    return all == 0 ? 0 : static_cast<double>(same) / all;
}

class WaylandDesktop : public ::testing::Test {
  protected:
    std::optional<SwaySession> session;
    mdx::skin::SkinLayouts layouts;
    QString program;
    QString dataDir;
    QString log;
    QProcess* window = nullptr;
    QPoint origin;
    QSize windowSize;

    void SetUp() override {
        if (const QString missing = SwaySession::missingTool(); !missing.isEmpty()) {
            GTEST_SKIP() << missing.toStdString();
        }
        const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
        if (QDir(plugins + "/platforms").entryList({"libqwayland-*.so"}).isEmpty()) {
            GTEST_SKIP() << "Qt's Wayland platform plugin (qt6-wayland) is not installed";
        }
        mdx::test::RecordingNotifier notifier;
        mdx::skin::loadAllLayouts(kSkins, mdx::UiLanguage::english(), layouts, notifier);
        windowSize = skinImage("main_mask.jpg").size();
    }

    // The desktop, and a data folder in English of the session's user.
    void startDesktop(SwayOptions options = {}) {
        session.emplace(options);
        ASSERT_TRUE(session->error().isEmpty()) << session->error().toStdString();
        program = session->install(MDX_BINARY, "bin/mdx-gmouse");
        const fs::path data = fs::path(session->path("data").toStdString());
        fs::create_directories(data);
        for (const char* file : {"config.ini", "Macro_EN.dat", "Macro_CN.dat", "constMacro.dat"}) {
            fs::copy_file(fs::path(MDX_SOURCE_DIR) / "res" / file, data / file);
        }
        ASSERT_TRUE(mdx::ini::writeString(data / "config.ini", "Init", "VER_SEL", "1"));
        session->install(kSkins, "data/skins");
        session->giveToUser(data);
        dataDir = QString::fromStdString(data.string());
        log = session->path("home/reports.jsonl");
    }

    QStringList windowArgs() const {
        return {"--simulate", "--report-log", log, "--data-dir", dataDir};
    }

    // The window of the program as a native Wayland client, shown and placed by sway.
    void startWindow() {
        session->environment().insert("QT_QPA_PLATFORM", "wayland");
        window = &session->start(program, windowArgs());
        ASSERT_TRUE(window->waitForStarted());
        ASSERT_TRUE(waitUntil([this] { return mainWindow().has_value(); }))
            << session->output(*window).toStdString();
        origin = mainWindow()->topLeft();
        ASSERT_TRUE(waitUntil([&] { return reports() == kStartReports; }))
            << reports() << " reports";
    }

    std::optional<QRect> mainWindow() {
        for (const QRect& rect : session->windowsOf(window->processId())) {
            if (rect.size() == windowSize) {
                return rect;
            }
        }
        return std::nullopt;
    }

    int reports() const {
        return static_cast<int>(mdx::test::featureReports(log.toStdString()).size());
    }

    QPoint centre(const mdx::skin::LayoutArea& area) const {
        return origin + QPoint(area.x + area.width / 2, area.y + area.height / 2);
    }
    QPoint centreOfMain(int area) const { return centre(layouts.mainLayout[area]); }

    // The program's own command line, run as the session's user.
    mdx::test::CommandResult command(QStringList args) {
        return session->run(program, args << "--data-dir" << dataDir);
    }

    mdx::MouseProfile storedProfile() const {
        return mdx::loadProfile(fs::path(dataDir.toStdString()) / "config.ini", 1, false,
                                mdx::UiLanguage::english());
    }

    // Where the function menu of a button opens: under its caption, at the caption's left.
    QPoint menuPlace(int button) const {
        const mdx::skin::LayoutArea& caption =
            layouts.mainLayout[mdx::skin::kFirstFunctionArea + button];
        return origin + QPoint(caption.x, caption.y + caption.height);
    }
};

// A click on the apply area sends the fifteen reports of the profile once more.
TEST_F(WaylandDesktop, ApplySendsTheFifteenReports) {
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    ASSERT_NO_FATAL_FAILURE(startWindow());
    ASSERT_TRUE(session->click(centreOfMain(3)));
    ASSERT_TRUE(waitUntil([&] { return reports() == kStartReports + kApplyReports; }))
        << reports() << " reports";
    const auto sent = mdx::test::featureReports(log.toStdString());
    EXPECT_EQ(
        std::vector(sent.begin() + kStartReports - kApplyReports, sent.begin() + kStartReports),
        std::vector(sent.begin() + kStartReports, sent.end()));
}

// At desktop scales 1.5 and 2 the window keeps its size in layout coordinates, and its areas
// are where the layout puts them: a click on apply sends the reports.
TEST_F(WaylandDesktop, AtOutputScalesTheWindowKeepsItsSizeAndHitAreas) {
    for (const double scale : {1.5, 2.0}) {
        SCOPED_TRACE(scale);
        SwayOptions options;
        options.scale = scale;
        ASSERT_NO_FATAL_FAILURE(startDesktop(options));
        ASSERT_NO_FATAL_FAILURE(startWindow());
        EXPECT_EQ(session->screenshot().width(), std::lround(SwaySession::kWidth * scale))
            << "the output's pixels";
        ASSERT_TRUE(session->click(centreOfMain(3)));
        EXPECT_TRUE(waitUntil([&] { return reports() == kStartReports + kApplyReports; }))
            << reports() << " reports";
        session.reset();
    }
}

// The window is shaped: inside its rectangle, where the mask leaves a cut corner, the desktop's
// colour shows, not the window's black.
TEST_F(WaylandDesktop, TheCutCornerShowsTheDesktop) {
    SwayOptions options;
    options.background = QStringLiteral("#3080c0");
    ASSERT_NO_FATAL_FAILURE(startDesktop(options));
    ASSERT_NO_FATAL_FAILURE(startWindow());
    const std::optional<QPoint> hole = mdx::test::holeOf(skinImage("main_mask.jpg"));
    ASSERT_TRUE(hole.has_value());
    const QPoint at = origin + *hole;
    // Once the window's page is on screen: the colour of its middle is not the desktop's.
    const QColor desktop(options.background);
    QImage shot;
    ASSERT_TRUE(waitUntil([&] {
        shot = session->screenshot();
        return !shot.isNull() &&
               shot.pixelColor(origin + QPoint(windowSize.width() / 2, windowSize.height() / 2)) !=
                   desktop;
    }));
    EXPECT_EQ(shot.pixelColor(at).name().toStdString(), desktop.name().toStdString())
        << "at " << at.x() << "," << at.y() << " of a window at " << origin.x() << ","
        << origin.y();
}

// The menu of a button's caption opens right under the caption, drawn from the skin's menu
// image; a click on its row 5 stores that row's function, which save writes.
TEST_F(WaylandDesktop, FunctionMenuOpensUnderItsCaptionAndRowFiveAssignsItsCode) {
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    ASSERT_NO_FATAL_FAILURE(startWindow());
    constexpr int kButton = 2;
    constexpr int kRow = 5;
    const std::optional<mdx::ButtonFunction> code = mdx::skin::menuRowCode(kRow);
    ASSERT_TRUE(code.has_value());
    ASSERT_NE(storedProfile().buttonFunction[kButton], *code);

    const QImage mask = skinImage("menu_mask.jpg");
    const mdx::skin::MenuGeometry menu = mdx::skin::menuGeometry(mask.width(), mask.height());
    const QRegion shape = mdx::skin::shapeFromMask(mask) & QRect(0, 0, menu.width, menu.height());
    const QImage image = skinImage("menu_normal.jpg");
    ASSERT_TRUE(session->click(centreOfMain(mdx::skin::kFirstFunctionArea + kButton)));
    const QPoint at = menuPlace(kButton);
    double share = 0;
    ASSERT_TRUE(waitUntil([&] {
        // Captions cover part of the rows; the window's dark page, where the menu is not, shows
        // about half of the pixels alike.
        return (share = shownShare(session->screenshot(), at, image, shape)) > 0.85;
    })) << "the menu's image under the caption, at "
        << at.x() << "," << at.y() << ": " << share << " of its pixels";

    ASSERT_TRUE(session->click(
        at + QPoint(menu.width / 2, (kRow - 1) * menu.rowHeight + menu.rowHeight / 2)));
    ASSERT_TRUE(session->click(centreOfMain(0)));  // save
    EXPECT_TRUE(waitUntil([&] { return storedProfile().buttonFunction[kButton] == *code; }))
        << "stored: " << int{storedProfile().buttonFunction[kButton]};
}

// Button 1 holds the only primary click: the warning opens where its menu would, under the
// caption, and its confirm button opens the menu there.
TEST_F(WaylandDesktop, TheWarningOpensUnderTheCaptionAndConfirmOpensTheMenu) {
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    ASSERT_NO_FATAL_FAILURE(startWindow());
    constexpr int kButton = 0;
    const QImage warningMask = skinImage("warning_mask.jpg");
    const QImage menuMask = skinImage("menu_mask.jpg");
    const mdx::skin::MenuGeometry menu =
        mdx::skin::menuGeometry(menuMask.width(), menuMask.height());
    const QPoint at = menuPlace(kButton);

    ASSERT_TRUE(session->click(centreOfMain(mdx::skin::kFirstFunctionArea + kButton)));
    double share = 0;
    ASSERT_TRUE(waitUntil([&] {
        return (share = shownShare(session->screenshot(), at, skinImage("warning_normal.jpg"),
                                   mdx::skin::shapeFromMask(warningMask))) > 0.85;
    })) << "the warning under the caption, at "
        << at.x() << "," << at.y() << ": " << share << " of its pixels";

    const mdx::skin::LayoutArea& confirm = layouts.warningLayout[0];
    ASSERT_TRUE(
        session->click(at + QPoint(confirm.x + confirm.width / 2, confirm.y + confirm.height / 2)));
    EXPECT_TRUE(waitUntil([&] {
        return (share = shownShare(session->screenshot(), at, skinImage("menu_normal.jpg"),
                                   mdx::skin::shapeFromMask(menuMask) &
                                       QRect(0, 0, menu.width, menu.height()))) > 0.85;
    })) << "the menu in its place: "
        << share << " of its pixels";
}

// Row 7 opens its submenu beside the row, not over the menu, which stays on screen; a click on
// the submenu's row 2 stores that function.
TEST_F(WaylandDesktop, SubMenuOpensBesideItsRowAndAssignsItsCode) {
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    ASSERT_NO_FATAL_FAILURE(startWindow());
    constexpr int kButton = 3;
    constexpr int kRow = 7;
    constexpr int kSubRow = 2;
    const std::optional<mdx::ButtonFunction> code = mdx::skin::subMenuRowCode(kRow, kSubRow, 0);
    ASSERT_TRUE(code.has_value());
    ASSERT_NE(storedProfile().buttonFunction[kButton], *code);

    const QImage menuMask = skinImage("menu_mask.jpg");
    const QImage subMask = skinImage("advanced menu_mask.jpg");
    const mdx::skin::MenuGeometry menu =
        mdx::skin::menuGeometry(menuMask.width(), menuMask.height());
    const mdx::skin::MenuGeometry sub = mdx::skin::subMenuGeometry(
        subMask.width(), subMask.height(), mdx::skin::subMenuRowCount(kRow, 0));
    const QRegion menuShape =
        mdx::skin::shapeFromMask(menuMask) & QRect(0, 0, menu.width, menu.height());
    const QRegion subShape =
        mdx::skin::shapeFromMask(subMask) & QRect(0, 0, sub.width, sub.height());
    const QImage menuImage = skinImage("menu_normal.jpg");
    const QImage subImage = skinImage("advanced menu_normal.jpg");

    ASSERT_TRUE(session->click(centreOfMain(mdx::skin::kFirstFunctionArea + kButton)));
    const QPoint menuAt = menuPlace(kButton);
    ASSERT_TRUE(waitUntil([&] {
        return shownShare(session->screenshot(), menuAt, menuImage, menuShape) > 0.85;
    })) << "the menu opens under its caption";

    ASSERT_TRUE(session->moveTo(
        menuAt + QPoint(menu.width / 2, (kRow - 1) * menu.rowHeight + menu.rowHeight / 2)));
    const mdx::skin::Point corner =
        mdx::skin::subMenuPosition({menuAt.x(), menuAt.y()}, menu, sub, kRow,
                                   {0, 0, SwaySession::kWidth, SwaySession::kHeight});
    const QPoint subAt(corner.x, corner.y);
    double subShare = 0;
    double menuShare = 0;
    ASSERT_TRUE(waitUntil([&] {
        const QImage shot = session->screenshot();
        subShare = shownShare(shot, subAt, subImage, subShape);
        menuShare = shownShare(shot, menuAt, menuImage, menuShape);
        return subShare > 0.85;
    })) << "the submenu beside row "
        << kRow << ", at " << subAt.x() << "," << subAt.y() << ": " << subShare << " of its pixels";
    // One row of the menu is lit; the submenu covers none of it.
    EXPECT_GT(menuShare, 0.7) << "the menu stays visible beside its submenu";

    ASSERT_TRUE(session->click(
        subAt + QPoint(sub.width / 2, (kSubRow - 1) * sub.rowHeight + sub.rowHeight / 2)));
    ASSERT_TRUE(session->click(centreOfMain(0)));  // save
    EXPECT_TRUE(waitUntil([&] { return storedProfile().buttonFunction[kButton] == *code; }))
        << "stored: " << int{storedProfile().buttonFunction[kButton]};
}

// Recording with the window focused takes letters too, whichever of its widgets has the focus:
// "abc" and F5 typed become four presses and four releases of four keys. (wtype brings its own
// keymap, so the keys' codes are not those of a standard keyboard.)
TEST_F(WaylandDesktop, LettersTypedWhileRecordingBecomeSteps) {
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    ASSERT_NO_FATAL_FAILURE(startWindow());
    const auto macros = [&] {
        return mdx::test::parsed(command({"macros", "--json"}).out.toStdString());
    };
    const nlohmann::json before = macros();
    ASSERT_TRUE(before.contains("macros")) << before.dump();

    ASSERT_TRUE(session->click(centreOfMain(mdx::skin::kAdvancedTabArea)));
    const auto list = layouts.macroListRect;
    // The first macro of the list, then record.
    ASSERT_TRUE(session->click(origin + QPoint(list.left + 20, list.top + 8)));
    ASSERT_TRUE(session->click(centre(layouts.advancedLayout[4])));
    ASSERT_TRUE(session->type({"abc", "-k", "F5"}));
    ASSERT_TRUE(session->click(centre(layouts.advancedLayout[4])));  // stop
    ASSERT_TRUE(session->click(centre(layouts.advancedLayout[5])));  // save the macros

    nlohmann::json recorded;
    ASSERT_TRUE(waitUntil([&] {
        const nlohmann::json after = macros();
        if (!after.contains("macros") || after["macros"] == before["macros"]) {
            return false;
        }
        for (std::size_t i = 0; i < after["macros"].size(); ++i) {
            if (i >= before["macros"].size() || after["macros"][i] != before["macros"][i]) {
                recorded = after["macros"][i];
            }
        }
        return true;
    })) << "a macro is recorded and saved";
    const nlohmann::json& events = recorded["events"];
    ASSERT_EQ(events.size(), 8u) << recorded.dump();
    std::set<int> keys;
    for (std::size_t k = 0; k < events.size(); k += 2) {
        EXPECT_EQ(events[k]["action"], 1) << "press " << events[k].dump();
        EXPECT_EQ(events[k + 1]["action"], 2) << "release " << events[k + 1].dump();
        EXPECT_EQ(events[k]["code"], events[k + 1]["code"]);
        keys.insert(events[k]["code"].get<int>());
    }
    EXPECT_EQ(keys.size(), 4u) << recorded.dump();
}

// Without a tray (no bar, no session bus) closing hides the window, a second start shows it
// again, and `mdx-gmouse quit` ends the running program through its exit sequence.
TEST_F(WaylandDesktop, WithoutATrayCloseThenASecondStartShowsTheWindowAndQuitEndsIt) {
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    ASSERT_NO_FATAL_FAILURE(startWindow());
    ASSERT_TRUE(session->click(centreOfMain(13)));  // the skin's close button
    ASSERT_TRUE(waitUntil([&] { return !mainWindow().has_value(); })) << "close hides the window";
    EXPECT_EQ(window->state(), QProcess::Running) << "hidden, not ended";

    EXPECT_EQ(session->run(program, windowArgs()).exitCode, 0);
    ASSERT_TRUE(waitUntil([&] { return mainWindow().has_value(); }))
        << "the second start shows the window";

    const mdx::test::CommandResult quit = session->run(program, {"quit"});
    EXPECT_EQ(quit.exitCode, 0) << quit.err.toStdString();
    ASSERT_TRUE(window->waitForFinished(mdx::test::kPatienceMs));
    EXPECT_EQ(window->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(window->exitCode(), 0) << session->output(*window).toStdString();
    const auto sent = mdx::test::featureReports(log.toStdString());
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "0720000000000000") << "the exit report ends the log";
}

// With swaybar's tray the program's item exports its menu (com.canonical.dbusmenu) with the
// tray's entries; the panel's ContextMenu call opens no window of the program's own.
TEST_F(WaylandDesktop, TheTrayMenuIsExportedAndOpensNoWindow) {
    SwayOptions options;
    options.bar = true;
    ASSERT_NO_FATAL_FAILURE(startDesktop(options));
    // The reply of a method call, or gdbus's error; the arguments may be negative numbers.
    const auto gdbus = [&](const QString& dest, const QString& object, const QString& method,
                           const QStringList& args) {
        const mdx::test::CommandResult result =
            session->run("gdbus", QStringList{"call", "--session", "--dest", dest, "--object-path",
                                              object, "--method", method, "--"} +
                                      args);
        return QString::fromUtf8(result.out + result.err);
    };
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    const auto property = [&](const QString& dest, const QString& object, const QString& iface,
                              const QString& name) {
        return gdbus(dest, object, "org.freedesktop.DBus.Properties.Get", {iface, name});
    };
    // The program looks for the tray once, at its start: after swaybar's host is there.
    ASSERT_TRUE(waitUntil([&] {
        return property(watcher, "/StatusNotifierWatcher", watcher,
                        "IsStatusNotifierHostRegistered")
            .contains("true");
    })) << "swaybar's tray";
    ASSERT_NO_FATAL_FAILURE(startWindow());

    QString item;
    ASSERT_TRUE(waitUntil([&] {
        item =
            property(watcher, "/StatusNotifierWatcher", watcher, "RegisteredStatusNotifierItems");
        return item.contains('\'');
    }));
    // ['SERVICE/PATH'] or ['SERVICE']
    const QString entry = QRegularExpression("'([^']+)'").match(item).captured(1);
    const QString service = entry.section('/', 0, 0);
    const QString path =
        entry.contains('/') ? "/" + entry.section('/', 1) : QStringLiteral("/StatusNotifierItem");
    const QString itemIface = QStringLiteral("org.kde.StatusNotifierItem");
    const QString menu = property(service, path, itemIface, "Menu");
    const QString menuPath = QRegularExpression("objectpath '([^']+)'").match(menu).captured(1);
    ASSERT_FALSE(menuPath.isEmpty() || menuPath == "/NO_DBUSMENU")
        << "the item " << entry.toStdString() << " has a menu: " << menu.toStdString();
    const QString layout =
        gdbus(service, menuPath, "com.canonical.dbusmenu.GetLayout", {"0", "-1", "@as []"});
    EXPECT_TRUE(layout.contains("Show Window")) << layout.toStdString();
    EXPECT_TRUE(layout.contains("Exit Driver")) << layout.toStdString();
    // The five profiles, the current one (profile 1 of the shipped config.ini) checked.
    QStringList checked;
    int profiles = 0;
    const QRegularExpression profileEntry(R"(\{[^{}]*'label': <'Profile (\d)'>[^{}]*\})");
    for (auto found = profileEntry.globalMatch(layout); found.hasNext();) {
        const QRegularExpressionMatch match = found.next();
        ++profiles;
        EXPECT_TRUE(match.captured(0).contains("'toggle-type': <'radio'>")) << layout.toStdString();
        if (match.captured(0).contains("'toggle-state': <1>")) {
            checked.append(match.captured(1));
        }
    }
    EXPECT_EQ(profiles, 5) << layout.toStdString();
    EXPECT_EQ(checked, QStringList{"1"}) << layout.toStdString();

    // sway's window events from here on, one a line. sway answers a subscription to ticks with
    // a first tick at once: after it no window event is missed.
    QProcess& events = session->start(
        "stdbuf", {"-oL", "swaymsg", "-r", "-m", "-t", "subscribe", R"(["window", "tick"])"});
    const auto changes = [&](const char* change) {
        return session->output(events).count(QByteArray("\"change\": \"") + change + '"');
    };
    ASSERT_TRUE(waitUntil([&] { return session->output(events).contains("\"first\": true"); }))
        << session->output(events).toStdString();
    ASSERT_TRUE(session->click(centreOfMain(13)));  // hidden to the tray
    ASSERT_TRUE(waitUntil([&] { return !mainWindow().has_value() && changes("close") > 0; }));
    // The panel's right click, then its left click, which shows the window again: a window the
    // right click opened was made before it, and a menu closes when the window comes.
    gdbus(service, path, itemIface + ".ContextMenu", {"600", "10"});
    gdbus(service, path, itemIface + ".Activate", {"600", "10"});
    ASSERT_TRUE(waitUntil([&] { return mainWindow().has_value() && changes("new") > 0; }));
    EXPECT_EQ(changes("new"), 1) << "the tray menu is no window of its own:\n"
                                 << session->output(events).toStdString();
}

}  // namespace
