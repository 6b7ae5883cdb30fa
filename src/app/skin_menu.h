#pragma once

// SkinMenu: the owner-drawn popup menu of the tray and of the macro list. A menu description in
// one language is converted into item records (text and command, depth first, every level) and
// shown as a popup whose items are measured in the menu's font and drawn from their record
// alone: white text on teal, a blue-to-cyan gradient under the highlighted item, a red and blue
// line for separators, a white dot before the checked choice.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "app/menu_tree.h"
#include "profile/ui_language.h"

class QAction;
class QFontMetrics;
class QMenu;
class QPainter;
class QStyle;

namespace mdx::app {

struct SkinMenuRecord {
    // Choice: a command item of a group of which one is checked.
    enum class Kind : std::uint8_t { Command, Submenu, Separator, Choice };

    QString text;
    Kind kind = Kind::Separator;
    MenuCommand command = MenuCommand::None;  // what a Kind::Command item runs

    bool operator==(const SkinMenuRecord&) const = default;
};

class SkinMenu : public QObject {
    Q_OBJECT

  public:
    static constexpr QColor kBackground{0, 120, 153};
    static constexpr QColor kGradientTop{0, 0, 255};
    static constexpr QColor kGradientBottom{0, 255, 255};
    static constexpr QColor kText{255, 255, 255};

    explicit SkinMenu(QObject* parent = nullptr);
    ~SkinMenu() override;

    // Replaces the menu by a popup menu in a language: the records are cleared, then every
    // item of every level is converted, depth first.
    void load(PopupMenu menu, UiLanguage language);
    const std::vector<SkinMenuRecord>& records() const { return records_; }

    // The popup that is shown. Null before the first load.
    QMenu* popupMenu() const { return popup_.get(); }
    // Checks the choice item of a command and unchecks the others of its menu; a command of no
    // choice item unchecks them all. A load starts with none checked.
    void checkChoice(MenuCommand command);
    // The command of the checked choice item, None when none is.
    MenuCommand checkedChoice() const;

    // The language font the items are drawn in (applies to this and later loads).
    void setItemFont(const QFont& font);

    // Opens the popup with its top-left corner at a global position.
    void popup(const QPoint& globalPos);

    // Where an item's text starts, and the room right of it, which holds a submenu's arrow.
    static constexpr int kTextIndent = 10;
    static constexpr int kArrowRoom = 16;

    // The size an item asks for: its text in the menu's font beside the indent and the arrow
    // room, 20 high (a separator: 1 high). A menu is as wide as its widest item and at least
    // as wide as its language's minimum (app/menu_texts.h).
    static QSize itemSize(const SkinMenuRecord& record, const QFontMetrics& font);
    // The least width of a menu whose texts get at least this many font heights.
    static int minimumWidth(int fontHeights, const QFontMetrics& font);
    static void drawItem(QPainter& painter, const QRect& rect, const SkinMenuRecord& record,
                         bool selected, bool checked = false);
    // The colour of line y of the highlight gradient with the given inner height.
    static QColor gradientLine(int y, int innerHeight);

  signals:
    // An item with a command was chosen.
    void commandChosen(MenuCommand command);

  private:
    // A menu of the loaded tree and the font heights its texts get at least.
    struct Level {
        QMenu* menu;
        int fontHeights;
    };

    QMenu* convert(std::span<const MenuNode> items, QMenu* parent, UiLanguage language);
    void fit(const Level& level) const;

    std::unique_ptr<QStyle> style_;
    std::vector<SkinMenuRecord> records_;
    std::unique_ptr<QMenu> popup_;  // owns every submenu
    std::vector<Level> levels_;
    std::vector<std::pair<MenuCommand, QAction*>> choices_;
    QFont font_;
};

}  // namespace mdx::app
