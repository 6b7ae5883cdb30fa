#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "app/menu_resources.h"
#include "app/skin_menu.h"
#include "app/ui_language.h"
#include "macro/macro_editor.h"
#include "skin/qt/skin_fonts.h"

namespace mdx::app {
namespace {

int countItems(std::span<const MenuNode> items) {
    int count = 0;
    for (const MenuNode& node : items) {
        count += 1 + countItems(node.submenu);
    }
    return count;
}

using enum MenuCommand;
constexpr int kSubmenu = SkinMenuRecord::kSubmenu;

constexpr int id(MenuCommand command) {
    return static_cast<int>(command);
}

std::vector<int> commandsOf(const SkinMenu& menu) {
    std::vector<int> commands;
    for (const SkinMenuRecord& record : menu.records()) {
        commands.push_back(record.command);
    }
    return commands;
}

TEST(MenuResources, EachResourceIsOnePopupWithTheItemCountsOfTheProgram) {
    struct Case {
        int id;
        int items;
    };
    for (const Case c : {Case{157, 3}, Case{162, 3}, Case{154, 23}, Case{161, 23}}) {
        SCOPED_TRACE(c.id);
        const auto menu = menuResource(c.id);
        ASSERT_EQ(menu.size(), 1u);
        EXPECT_FALSE(menu[0].submenu.empty());
        EXPECT_EQ(countItems(menu), c.items);
    }
    EXPECT_TRUE(menuResource(100).empty());
}

void collectCommands(std::span<const MenuNode> items, std::vector<MenuCommand>& commands) {
    for (const MenuNode& node : items) {
        if (node.command != MenuCommand::None) {
            commands.push_back(node.command);
        }
        collectCommands(node.submenu, commands);
    }
}

TEST(MenuResources, TheMacroMenusCommandTheEditorAndTheTrayMenusDoNot) {
    struct Case {
        int resource;
        std::size_t commands;
        bool editorCommands;
    };
    for (const Case c : {Case{kMacroMenuEnglish, 14, true}, Case{kMacroMenuChinese, 14, true},
                         Case{kTrayMenuEnglish, 2, false}, Case{kTrayMenuChinese, 2, false}}) {
        SCOPED_TRACE(c.resource);
        std::vector<MenuCommand> commands;
        collectCommands(menuResource(c.resource), commands);
        EXPECT_EQ(commands.size(), c.commands);
        for (const MenuCommand command : commands) {
            EXPECT_EQ(editorMenuItem(command).has_value(), c.editorCommands) << id(command);
        }
    }
}

TEST(SkinMenu, ConvertsEveryLevelDepthFirst) {
    SkinMenu menu;
    menu.load(menuResource(kTrayMenuEnglish));
    EXPECT_EQ(commandsOf(menu),
              (std::vector<int>{kSubmenu, id(ShowWindowEnglish), id(ExitDriverEnglish)}));
    EXPECT_EQ(menu.records()[0].text, "Menu_Tray");

    menu.load(menuResource(kMacroMenuEnglish));
    EXPECT_EQ(commandsOf(menu), (std::vector<int>{kSubmenu,
                                                  kSubmenu,
                                                  kSubmenu,
                                                  id(BeforeLeftDownEnglish),
                                                  id(BeforeLeftUpEnglish),
                                                  kSubmenu,
                                                  id(BeforeRightDownEnglish),
                                                  id(BeforeRightUpEnglish),
                                                  kSubmenu,
                                                  id(BeforeMiddleDownEnglish),
                                                  id(BeforeMiddleUpEnglish),
                                                  kSubmenu,
                                                  kSubmenu,
                                                  id(AfterLeftDownEnglish),
                                                  id(AfterLeftUpEnglish),
                                                  kSubmenu,
                                                  id(AfterRightDownEnglish),
                                                  id(AfterRightUpEnglish),
                                                  kSubmenu,
                                                  id(AfterMiddleDownEnglish),
                                                  id(AfterMiddleUpEnglish),
                                                  id(ModifyDelayEnglish),
                                                  id(DeleteEventEnglish)}));

    // A language change loads the other resource into the same object from scratch.
    menu.load(menuResource(kTrayMenuChinese));
    EXPECT_EQ(commandsOf(menu),
              (std::vector<int>{kSubmenu, id(ShowWindowChinese), id(ExitDriverChinese)}));
    EXPECT_EQ(menu.records()[1].text, QStringLiteral("显示窗口   "));
}

TEST(SkinMenu, MeasuresEightPixelsPerCharacterAndTwentyOrOneHigh) {
    struct Case {
        const char* text;
        int command;
        QSize size;
    };
    const Case cases[] = {
        {"Show Window", id(ShowWindowEnglish), {88, 20}},
        {"Exit Driver", id(ExitDriverEnglish), {88, 20}},
        {"显示窗口   ", id(ShowWindowChinese), {56, 20}},
        {"关闭驱动", id(ExitDriverChinese), {32, 20}},
        {"Add Forward", SkinMenuRecord::kSubmenu, {88, 20}},
        {"", SkinMenuRecord::kSeparator, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SkinMenu::measureItem({QString::fromUtf8(c.text), c.command}), c.size);
    }
}

// Every item of every level holds its text in the menu's font beside the indent and the
// submenu arrow's room, and never less than the measured width with the check mark room; a
// menu is as wide as its widest item.
void expectItemsHoldTheirTexts(QMenu& menu) {
    menu.ensurePolished();
    menu.adjustSize();
    int widest = 0;
    for (QAction* action : menu.actions()) {
        SCOPED_TRACE(action->text().toStdString());
        const QRect item = menu.actionGeometry(action);
        widest = std::max(widest, item.width());
        if (action->isSeparator()) {
            EXPECT_EQ(item.height(), 1);
            continue;
        }
        EXPECT_EQ(item.height(), 20);
        const SkinMenuRecord record{action->text(), action->menu() ? SkinMenuRecord::kSubmenu : 1};
        EXPECT_GE(item.width(), SkinMenu::measureItem(record).width() + SkinMenu::kCheckMarkRoom);
        EXPECT_GE(item.width(), SkinMenu::kTextIndent +
                                    menu.fontMetrics().horizontalAdvance(action->text()) +
                                    SkinMenu::kArrowRoom);
        if (action->menu()) {
            expectItemsHoldTheirTexts(*action->menu());
        }
    }
    EXPECT_EQ(menu.sizeHint().width(), widest);
}

TEST(SkinMenu, EveryItemIsWideEnoughForItsTextAndTheSubmenuArrow) {
    const struct {
        int resource;
        int uiLanguage;
    } cases[] = {{kTrayMenuEnglish, 1},
                 {kTrayMenuChinese, 0},
                 {kMacroMenuEnglish, 1},
                 {kMacroMenuChinese, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resource);
        SkinMenu menu;
        menu.setItemFont(skin::languageFont(c.uiLanguage));
        menu.load(menuResource(c.resource));
        ASSERT_NE(menu.popupMenu(), nullptr);
        expectItemsHoldTheirTexts(*menu.popupMenu());
    }
}

TEST(SkinMenu, GradientRisesFromBlueToCyanInIntegerSteps) {
    const int innerHeight = 18;
    EXPECT_EQ(SkinMenu::gradientLine(0, innerHeight), QColor(0, 0, 255));
    EXPECT_EQ(SkinMenu::gradientLine(1, innerHeight), QColor(0, 14, 255));
    EXPECT_EQ(SkinMenu::gradientLine(17, innerHeight), QColor(0, 238, 255));
    // A tall item: the channel wraps to 8 bits instead of overflowing.
    EXPECT_EQ(SkinMenu::gradientLine(300, 256).green(), 0);
    EXPECT_EQ(SkinMenu::gradientLine(0, 0), QColor(0, 0, 255));
}

QImage drawn(const SkinMenuRecord& record, bool selected, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    painter.setFont(skin::languageFont(1));
    SkinMenu::drawItem(painter, QRect(QPoint(0, 0), size), record, selected);
    return image;
}

TEST(SkinMenu, DrawsNormalHighlightedAndSeparatorItems) {
    const SkinMenuRecord item{QStringLiteral("Show Window"), id(ShowWindowEnglish)};

    const QImage normal = drawn(item, false, {102, 20});
    EXPECT_EQ(normal.pixelColor(0, 0), SkinMenu::kBackground);
    EXPECT_EQ(normal.pixelColor(101, 19), SkinMenu::kBackground);
    EXPECT_EQ(normal.pixelColor(5, 10), SkinMenu::kBackground) << "text starts 10 px in";

    const QImage highlighted = drawn(item, true, {102, 20});
    EXPECT_EQ(highlighted.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(highlighted.pixelColor(101, 19), QColor(Qt::black));
    EXPECT_EQ(highlighted.pixelColor(1, 1), QColor(0, 0, 255));
    EXPECT_EQ(highlighted.pixelColor(1, 18), QColor(0, 238, 255));
    EXPECT_EQ(highlighted.pixelColor(100, 18), QColor(0, 238, 255));

    // White text lies between the indent and the end of the item.
    bool white = false;
    for (int x = 10; x < 102 && !white; ++x) {
        for (int y = 0; y < 20 && !white; ++y) {
            white = highlighted.pixelColor(x, y) == QColor(Qt::white);
        }
    }
    EXPECT_TRUE(white);

    // Separators draw only their line, 25 px in.
    const QImage separator = drawn({QString(), SkinMenuRecord::kSeparator}, false, {60, 1});
    EXPECT_EQ(separator.pixelColor(24, 0), QColor(Qt::magenta));
    EXPECT_NE(separator.pixelColor(25, 0), QColor(Qt::magenta));
    const QImage frame = drawn({QString(), SkinMenuRecord::kSeparator}, false, {60, 4});
    EXPECT_EQ(frame.pixelColor(25, 0), QColor(255, 0, 0));
    EXPECT_EQ(frame.pixelColor(59, 3), QColor(0, 0, 255));
    EXPECT_EQ(frame.pixelColor(40, 2), QColor(Qt::magenta));
}

TEST(SkinMenu, SubmenusTwoLevelsDeepReachTheirCommands) {
    SkinMenu menu;
    menu.load(menuResource(kMacroMenuChinese));
    std::vector<int> chosen;
    QObject::connect(&menu, &SkinMenu::commandChosen,
                     [&](int command) { chosen.push_back(command); });
    QMenu* popup = menu.popupMenu();
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->actions().size(), 4);
    QMenu* backward = popup->actions()[1]->menu();
    ASSERT_NE(backward, nullptr);
    QMenu* right = backward->actions()[1]->menu();
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->title(), QStringLiteral("右键   "));
    right->actions()[0]->trigger();
    popup->actions()[3]->trigger();
    EXPECT_EQ(chosen, (std::vector<int>{id(AfterRightDownChinese), id(DeleteEventChinese)}));
}

}  // namespace
}  // namespace mdx::app
