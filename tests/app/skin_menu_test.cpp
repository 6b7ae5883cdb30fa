/*
 * Checks the popup menus from their static tree to the drawn pixels. The tree is walked directly
 * for its shape and commands, then loaded into a SkinMenu, which offers it both as a flat list of
 * records and as nested QMenus. The tests compare the records in both languages, measure the
 * QMenus in the language's font, and trigger actions to see which commands are signalled. Drawing
 * is tested apart from any menu, by painting a single record into an image. A menu must be loaded
 * before its records or popup are looked at, while the item font may be set before or after.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFontInfo>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "app/menu_tree.h"
#include "app/skin/skin_fonts.h"
#include "app/skin_menu.h"
#include "app/ui_language.h"
#include "macro/macro_editor.h"

namespace mdx::app {
namespace {

// Separators and items that open a submenu count as well as commands. The event list menu gives 4
// top items, 6 button submenus and 12 presses and releases, 22 in all. An empty span gives 0 and
// ends the recursion.
int countItems(std::span<const MenuNode> items) {
    int count = 0;
    for (const MenuNode& node : items) {
        count += 1 + countItems(node.submenu);
    }
    return count;
}

using enum MenuCommand;
using Kind = SkinMenuRecord::Kind;

// These helpers build the expected records. The texts go through fromUtf8 because some hold
// characters outside ASCII, such as the ellipsis and the Chinese words.
SkinMenuRecord item(const char* text, MenuCommand command) {
    return {QString::fromUtf8(text), Kind::Command, command};
}

// No command is given, so the record keeps its default one, and a loaded submenu record must have
// the same to compare equal.
SkinMenuRecord submenu(const char* text) {
    return {QString::fromUtf8(text), Kind::Submenu};
}

SkinMenuRecord choice(const char* text, MenuCommand command) {
    return {QString::fromUtf8(text), Kind::Choice, command};
}

const SkinMenuRecord kSeparatorRecord{QString(), Kind::Separator};

// Checks the shape of each node on the way and appends the commands depth first. The caller's
// vector is passed down through the recursion, so it ends up with the commands of all levels.
void collectCommands(std::span<const MenuNode> items, std::vector<MenuCommand>& commands) {
    for (const MenuNode& node : items) {
        if (node.isSeparator()) {
            EXPECT_EQ(node.command, MenuCommand::None);
            EXPECT_TRUE(node.submenu.empty());
            continue;
        }
        // An item either opens a submenu or runs a command.
        EXPECT_NE(node.submenu.empty(), node.command == MenuCommand::None);
        // A node that opens a submenu has no command of its own and adds nothing here; its
        // children are added by the call below.
        if (node.command != MenuCommand::None) {
            commands.push_back(node.command);
        }
        collectCommands(node.submenu, commands);
    }
}

// The counts fit together: the tray's 10 items are 8 commands and 2 separators, and the event
// list's 22 are 14 commands and 8 items that only open a submenu.
TEST(MenuTree, TheEventListMenuRunsEveryEditorCommandOnceAndTheTrayMenuNone) {
    struct Case {
        PopupMenu menu;
        int items;
        std::size_t commands;
        bool editorCommands;
    };
    for (const Case c :
         {Case{PopupMenu::Tray, 10, 8, false}, Case{PopupMenu::EventList, 22, 14, true}}) {
        SCOPED_TRACE(static_cast<int>(c.menu));
        EXPECT_EQ(countItems(menuTree(c.menu)), c.items);
        std::vector<MenuCommand> commands;
        collectCommands(menuTree(c.menu), commands);
        EXPECT_EQ(commands.size(), c.commands);
        // adjacent_find sees only neighbours, so equal commands have to be brought together first.
        std::ranges::sort(commands);
        EXPECT_EQ(std::ranges::adjacent_find(commands), commands.end()) << "a command twice";
        for (const MenuCommand command : commands) {
            // The flag is compared both ways: each event list command must have an editor item,
            // and no tray command may have one.
            EXPECT_EQ(editorMenuItem(command).has_value(), c.editorCommands)
                << static_cast<int>(command);
        }
    }
}

TEST(SkinMenu, ConvertsEveryLevelDepthFirstInTheLanguage) {
    SkinMenu menu;
    menu.load(PopupMenu::Tray, UiLanguage::english());
    EXPECT_EQ(menu.records(),
              (std::vector<SkinMenuRecord>{
                  item("Show Window", ShowWindow), kSeparatorRecord,
                  choice("Profile 1", SelectProfile1), choice("Profile 2", SelectProfile2),
                  choice("Profile 3", SelectProfile3), choice("Profile 4", SelectProfile4),
                  choice("Profile 5", SelectProfile5), item("Application profiles…", AppProfiles),
                  kSeparatorRecord, item("Exit Driver", ExitProgram)}));

    // The records carry no depth. A submenu's record is followed directly by those of its
    // contents, so the same "Down" and "Up" appear six times and differ only in their commands.
    menu.load(PopupMenu::EventList, UiLanguage::english());
    EXPECT_EQ(menu.records(), (std::vector<SkinMenuRecord>{
                                  submenu("Add Forward"),
                                  submenu("Left Button"),
                                  item("Down", BeforeLeftDown),
                                  item("Up", BeforeLeftUp),
                                  submenu("Right Button"),
                                  item("Down", BeforeRightDown),
                                  item("Up", BeforeRightUp),
                                  submenu("Mid Button"),
                                  item("Down", BeforeMiddleDown),
                                  item("Up", BeforeMiddleUp),
                                  submenu("Add Backward"),
                                  submenu("Left Button"),
                                  item("Down", AfterLeftDown),
                                  item("Up", AfterLeftUp),
                                  submenu("Right Button"),
                                  item("Down", AfterRightDown),
                                  item("Up", AfterRightUp),
                                  submenu("Mid Button"),
                                  item("Down", AfterMiddleDown),
                                  item("Up", AfterMiddleUp),
                                  item("Modify Delay", ModifyDelay),
                                  item("Delete", DeleteEvent),
                              }));

    // A language change loads the other words into the same object from scratch.
    menu.load(PopupMenu::Tray, UiLanguage::chinese());
    EXPECT_EQ(
        menu.records(),
        (std::vector<SkinMenuRecord>{
            item("显示窗口", ShowWindow), kSeparatorRecord, choice("配置 1", SelectProfile1),
            choice("配置 2", SelectProfile2), choice("配置 3", SelectProfile3),
            choice("配置 4", SelectProfile4), choice("配置 5", SelectProfile5),
            item("应用程序配置…", AppProfiles), kSeparatorRecord, item("关闭驱动", ExitProgram)}));
    menu.load(PopupMenu::EventList, UiLanguage::chinese());
    // Fatal, because the fixed indexes below would otherwise read past the end of a shorter list.
    ASSERT_EQ(menu.records().size(), 22u);
    EXPECT_EQ(menu.records()[0], submenu("项前插入"));
    // Index 13 is the fourth record of the second half: "Add Backward" is 10, its left button
    // submenu 11, and down and up follow at 12 and 13.
    EXPECT_EQ(menu.records()[13], item("向上", AfterLeftUp));
    EXPECT_EQ(menu.records()[21], item("删除", DeleteEvent));
}

// Every item of every level holds its text in the menu's font beside the indent and the
// submenu arrow's room; a menu is as wide as its widest item and never narrower than its
// language's minimum. Returns the widths of the menus, depth first.
void expectItemsHoldTheirTexts(QMenu& menu, std::vector<int>& widths) {
    // The style and size must be settled before anything is measured, or the geometry of the
    // actions could belong to an earlier font or layout.
    menu.ensurePolished();
    menu.adjustSize();
    // Stored before the loop descends, so a menu's width comes ahead of those of its submenus.
    widths.push_back(menu.sizeHint().width());
    int widest = 0;
    for (QAction* action : menu.actions()) {
        SCOPED_TRACE(action->text().toStdString());
        const QRect item = menu.actionGeometry(action);
        widest = std::max(widest, item.width());
        if (action->isSeparator()) {
            EXPECT_EQ(item.height(), 1);
            EXPECT_EQ(item.width(), menu.width()) << "the line goes across the menu";
            continue;
        }
        EXPECT_EQ(item.height(), 20);
        // The text is measured with the menu's own metrics, so the check also holds when another
        // font stands in for the wanted one. Arrow room is required of every item, whether it
        // opens a submenu or not.
        EXPECT_GE(item.width(), SkinMenu::kTextIndent +
                                    menu.fontMetrics().horizontalAdvance(action->text()) +
                                    SkinMenu::kArrowRoom);
        EXPECT_GE(item.width(), menu.minimumWidth());
        if (action->menu()) {
            expectItemsHoldTheirTexts(*action->menu(), widths);
        }
    }
    EXPECT_EQ(menu.sizeHint().width(), widest);
}

TEST(SkinMenu, EveryItemIsWideEnoughForItsTextAndTheLanguagesMinimum) {
    // The widths in the program's fonts: the English menus as wide as their longest words, the
    // Chinese ones six (popup) or four (submenu) font heights of room for their short words, or
    // as wide as a longer one ("应用程序配置…").
    const struct {
        PopupMenu menu;
        UiLanguage language;
        // One width per menu, parents first. For the event list that is the popup, then each of
        // the two "Add" submenus followed by its three button submenus, nine in all.
        std::vector<int> widths;
    } cases[] = {
        {PopupMenu::Tray, UiLanguage::english(), {203}},
        {PopupMenu::Tray, UiLanguage::chinese(), {110}},
        {PopupMenu::EventList, UiLanguage::english(), {127, 127, 60, 60, 60, 127, 60, 60, 60}},
        {PopupMenu::EventList, UiLanguage::chinese(), {98, 74, 74, 74, 74, 74, 74, 74, 74}},
    };
    for (const auto& c : cases) {
        // Packs menu and language into one number for the failure trace: twice the menu's value,
        // plus 1 for English.
        SCOPED_TRACE(static_cast<int>(c.menu) * 2 + int(c.language.isEnglish()));
        SkinMenu menu;
        menu.setItemFont(skin::languageFont(c.language));
        menu.load(c.menu, c.language);
        ASSERT_NE(menu.popupMenu(), nullptr);
        std::vector<int> widths;
        expectItemsHoldTheirTexts(*menu.popupMenu(), widths);
        // Exact widths hold only in the program's own font. Where the system resolves to another
        // family, the glyphs are of other widths and just the relative checks above apply.
        if (QFontInfo(menu.popupMenu()->font()).family() ==
            skin::languageFont(c.language).families().front()) {
            EXPECT_EQ(widths, c.widths);
        }
    }
}

// Here the font is set after loading, so the existing popup has to take over the new font and
// compute its minimum width again.
TEST(SkinMenu, AFontChangeRefitsTheLoadedMenus) {
    SkinMenu menu;
    menu.load(PopupMenu::Tray, UiLanguage::chinese());
    QFont large = skin::chineseFont();
    large.setPixelSize(24);
    menu.setItemFont(large);
    EXPECT_EQ(menu.popupMenu()->font().pixelSize(), 24);
    EXPECT_EQ(menu.popupMenu()->minimumWidth(), SkinMenu::minimumWidth(6, QFontMetrics(large)));
    // The minimum grows with the font, so a width left over from the usual size would fail here.
    EXPECT_GT(menu.popupMenu()->minimumWidth(),
              SkinMenu::minimumWidth(6, QFontMetrics(skin::chineseFont())));
}

TEST(SkinMenu, GradientRisesFromBlueToCyanInIntegerSteps) {
    const int innerHeight = 18;
    EXPECT_EQ(SkinMenu::gradientLine(0, innerHeight), QColor(0, 0, 255));
    EXPECT_EQ(SkinMenu::gradientLine(1, innerHeight), QColor(0, 14, 255));
    EXPECT_EQ(SkinMenu::gradientLine(17, innerHeight), QColor(0, 238, 255));
    // A tall item: the channel wraps to 8 bits instead of overflowing.
    EXPECT_EQ(SkinMenu::gradientLine(300, 256).green(), 0);
    // A height of zero must still give a colour, the blue of the first line, and not divide by
    // zero.
    EXPECT_EQ(SkinMenu::gradientLine(0, 0), QColor(0, 0, 255));
}

// Paints one record into an image of the given size without any QMenu, so single pixels can be
// checked.
QImage drawn(const SkinMenuRecord& record, bool selected, QSize size, bool checked = false) {
    QImage image(size, QImage::Format_RGB32);
    // Magenta is none of the colours the tests expect from the menu, so a pixel that still has it
    // was not painted.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    painter.setFont(skin::languageFont(UiLanguage::english()));
    SkinMenu::drawItem(painter, QRect(QPoint(0, 0), size), record, selected, checked);
    return image;
}

TEST(SkinMenu, DrawsNormalHighlightedAndSeparatorItems) {
    const SkinMenuRecord item{QStringLiteral("Show Window"), Kind::Command, ShowWindow};

    const QImage normal = drawn(item, false, {102, 20});
    // The first and last pixels of the 102 x 20 image show that the background fills the whole
    // item.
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
    // Glyph edges may be blended with the gradient, so the search wants just one pixel of pure
    // white and stops at the first. Where exactly it lies depends on the font.
    for (int x = 10; x < 102 && !white; ++x) {
        for (int y = 0; y < 20 && !white; ++y) {
            white = highlighted.pixelColor(x, y) == QColor(Qt::white);
        }
    }
    EXPECT_TRUE(white);

    // Separators draw only their line, 25 px in.
    const QImage separator = drawn({QString(), Kind::Separator}, false, {60, 1});
    EXPECT_EQ(separator.pixelColor(24, 0), QColor(Qt::magenta));
    EXPECT_NE(separator.pixelColor(25, 0), QColor(Qt::magenta));
    // Given more than one row, the separator's rectangle shows its parts: red at the top left,
    // blue at the bottom right, and an inside that is left unpainted.
    const QImage frame = drawn({QString(), Kind::Separator}, false, {60, 4});
    EXPECT_EQ(frame.pixelColor(25, 0), QColor(255, 0, 0));
    EXPECT_EQ(frame.pixelColor(59, 3), QColor(0, 0, 255));
    EXPECT_EQ(frame.pixelColor(40, 2), QColor(Qt::magenta));
}

TEST(SkinMenu, TheCheckedChoiceHasAWhiteDotInItsIndent) {
    const SkinMenuRecord profile{QStringLiteral("Profile 3"), Kind::Choice, SelectProfile3};
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected);
        // The same pixel is read with and without the check, on the plain and on the highlighted
        // background, so the white can come only from the dot.
        EXPECT_EQ(drawn(profile, selected, {102, 20}, true).pixelColor(5, 10), QColor(Qt::white));
        EXPECT_NE(drawn(profile, selected, {102, 20}, false).pixelColor(5, 10), QColor(Qt::white));
    }
}

// The profiles of the tray menu: one checked at most, the one chosen or set; choosing the
// checked one again keeps it.
TEST(SkinMenu, ChoicesKeepOneCheckedItem) {
    SkinMenu menu;
    menu.load(PopupMenu::Tray, UiLanguage::english());
    std::vector<MenuCommand> chosen;
    QObject::connect(&menu, &SkinMenu::commandChosen,
                     [&](MenuCommand command) { chosen.push_back(command); });
    // Reads the check marks from the actions themselves, so what the user sees is tested apart
    // from what checkedChoice() answers.
    const auto checkedTexts = [&] {
        QStringList texts;
        for (QAction* action : menu.popupMenu()->actions()) {
            if (action->isChecked()) {
                texts.append(action->text());
            }
        }
        return texts;
    };
    EXPECT_EQ(menu.checkedChoice(), None) << "none before the state is known";

    menu.checkChoice(SelectProfile2);
    EXPECT_EQ(checkedTexts(), QStringList{"Profile 2"});
    // Separators are actions too: "Show Window" is 0, the line is 1, and the profiles start at 2,
    // which puts "Profile 4" at 5.
    QAction* profile4 = menu.popupMenu()->actions()[5];
    ASSERT_EQ(profile4->text(), "Profile 4");
    profile4->trigger();
    // A plain checkable action would lose its mark on the second trigger. This one must keep it
    // and signal its command again.
    profile4->trigger();
    EXPECT_EQ(checkedTexts(), QStringList{"Profile 4"});
    EXPECT_EQ(menu.checkedChoice(), SelectProfile4);
    // Two entries for two triggers: setting Profile 2 through checkChoice() above signalled
    // nothing.
    EXPECT_EQ(chosen, (std::vector<MenuCommand>{SelectProfile4, SelectProfile4}));

    menu.checkChoice(ShowWindow);
    EXPECT_TRUE(checkedTexts().isEmpty()) << "no choice item: none checked";
    EXPECT_FALSE(menu.popupMenu()->actions()[0]->isCheckable());

    // Gives the menu a checked item, so that the load after it has something to clear.
    menu.checkChoice(SelectProfile1);
    menu.load(PopupMenu::Tray, UiLanguage::chinese());
    EXPECT_EQ(menu.checkedChoice(), None) << "a load starts with none checked";
}

// Triggers one command two levels down and one at the top; both must arrive through the signal of
// the one SkinMenu.
TEST(SkinMenu, SubmenusTwoLevelsDeepReachTheirCommands) {
    SkinMenu menu;
    menu.load(PopupMenu::EventList, UiLanguage::chinese());
    std::vector<MenuCommand> chosen;
    QObject::connect(&menu, &SkinMenu::commandChosen,
                     [&](MenuCommand command) { chosen.push_back(command); });
    QMenu* popup = menu.popupMenu();
    ASSERT_NE(popup, nullptr);
    // The popup holds just its own level: two submenus, "Modify Delay" and "Delete". The other 18
    // of the 22 records lie in the nested menus.
    ASSERT_EQ(popup->actions().size(), 4);
    QMenu* backward = popup->actions()[1]->menu();
    ASSERT_NE(backward, nullptr);
    QMenu* right = backward->actions()[1]->menu();
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->title(), QStringLiteral("右键"));
    // The path is second item, second item, first item: backward, right button, down.
    right->actions()[0]->trigger();
    popup->actions()[3]->trigger();
    EXPECT_EQ(chosen, (std::vector<MenuCommand>{AfterRightDown, DeleteEvent}));
}

}  // namespace
}  // namespace mdx::app
