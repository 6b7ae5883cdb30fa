#pragma once

// SkinMenu: the owner-drawn popup menu of the tray and of the macro list. A menu resource is
// converted into item records (text and command, depth first, every level) and shown as a popup
// whose items are measured and drawn from their record alone: white text on teal, a blue-to-cyan
// gradient under the highlighted item, a red and blue line for separators.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>
#include <span>
#include <vector>

#include "app/menu_resources.h"

class QFontMetrics;
class QMenu;
class QPainter;
class QStyle;

namespace mdx::app {

struct SkinMenuRecord {
    static constexpr int kSeparator = 0;
    static constexpr int kSubmenu = -1;

    QString text;
    int command = kSeparator;  // the item's command, kSeparator or kSubmenu
};

class SkinMenu : public QObject {
    Q_OBJECT

  public:
    static constexpr QColor kBackground{0, 120, 153};
    static constexpr QColor kGradientTop{0, 0, 255};
    static constexpr QColor kGradientBottom{0, 255, 255};
    static constexpr QColor kText{255, 255, 255};
    // A menu gives every item room for a check mark beside the width the item asks for; without
    // it the Chinese texts would be cut.
    static constexpr int kCheckMarkRoom = 14;

    explicit SkinMenu(QObject* parent = nullptr);
    ~SkinMenu() override;

    // Replaces the menu by a menu resource: the records are cleared, then every item of every
    // level is converted, depth first.
    void load(std::span<const MenuNode> resource);
    const std::vector<SkinMenuRecord>& records() const { return records_; }

    // Submenu 0 of the loaded resource: the popup that is shown. Null before the first load.
    QMenu* popupMenu() const { return popup_; }

    // The language font the items are drawn in (applies to this and later loads).
    void setItemFont(const QFont& font);

    // Opens the popup with its top-left corner at a global position.
    void popup(const QPoint& globalPos);

    // Where an item's text starts, and the room right of it, which holds a submenu's arrow.
    static constexpr int kTextIndent = 10;
    static constexpr int kArrowRoom = 16;

    // Width 8 per character, height 20 (1 for a separator).
    static QSize measureItem(const SkinMenuRecord& record);
    // The size a menu gives an item: the measured one with the check mark room, widened where the
    // text in the menu's font needs more, beside its indent and the arrow room.
    static QSize itemSize(const SkinMenuRecord& record, const QFontMetrics& font);
    static void drawItem(QPainter& painter, const QRect& rect, const SkinMenuRecord& record,
                         bool selected);
    // The colour of line y of the highlight gradient with the given inner height.
    static QColor gradientLine(int y, int innerHeight);

  signals:
    // An item with a command was chosen.
    void commandChosen(int command);

  private:
    QMenu* convert(std::span<const MenuNode> items, QMenu* parent);

    std::unique_ptr<QStyle> style_;
    std::vector<SkinMenuRecord> records_;
    std::unique_ptr<QMenu> root_;  // the resource's top level; owns every submenu
    QMenu* popup_ = nullptr;
    QFont font_;
};

}  // namespace mdx::app
