/*
 * Turns a tree of menu nodes into Qt menus and paints their items itself. load() converts the tree
 * recursively, filling the records, the choices and a list of menu levels, then gives each level
 * its font and minimum width. A proxy style set on every menu takes Qt's measuring and painting
 * calls, rebuilds a record from the style option and hands it to the static itemSize() and
 * drawItem(). A chosen item leaves as the commandChosen signal. The popup and choice methods work
 * on what the last load() left.
 */
#include "app/skin_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QPolygon>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include "app/menu_texts.h"

namespace mdx::app {

namespace {

constexpr int kItemHeight = 20;
constexpr int kSeparatorHeight = 1;
constexpr int kSeparatorIndent = 25;

// The step per line is cut to a whole number before it is multiplied. From 0 to 255 over 18 lines
// it is 14, so the last line, y = 17, gets 238 and not 255. The mask keeps the result in the range
// of a colour channel.
int gradientChannel(int start, int end, int y, int height) {
    const int step = static_cast<int>(static_cast<double>(end - start) / height);
    return (start + step * y) & 0xFF;
}

// A frame whose top and left edges have one colour and whose bottom and right edges another,
// the bottom-right edges drawn last.
void draw3dRect(QPainter& painter, const QRect& r, const QColor& topLeft,
                const QColor& bottomRight) {
    // This fill and the next stop one pixel short, which leaves the top-right and bottom-left
    // corners to the second colour.
    painter.fillRect(QRect(r.x(), r.y(), r.width() - 1, 1), topLeft);
    painter.fillRect(QRect(r.x(), r.y(), 1, r.height() - 1), topLeft);
    painter.fillRect(QRect(r.x() + r.width() - 1, r.y(), 1, r.height()), bottomRight);
    painter.fillRect(QRect(r.x(), r.y() + r.height() - 1, r.width(), 1), bottomRight);
}

// What drawing and measuring need of an item: its text and kind.
SkinMenuRecord recordOf(const QStyleOptionMenuItem& item) {
    switch (item.menuItemType) {
        case QStyleOptionMenuItem::Separator:
            return {QString(), SkinMenuRecord::Kind::Separator};
        case QStyleOptionMenuItem::SubMenu:
            return {item.text, SkinMenuRecord::Kind::Submenu};
        default:
            // Qt reports Exclusive for an action in an exclusive group, which is where convert()
            // puts the choices. The command stays None here, as measuring and drawing do not read
            // it.
            return {item.text, item.checkType == QStyleOptionMenuItem::Exclusive
                                   ? SkinMenuRecord::Kind::Choice
                                   : SkinMenuRecord::Kind::Command};
    }
}

// Draws the items of every QMenu it is set on through SkinMenu, with no frame or margins
// around them, so that a menu is exactly as wide as its widest item.
class SkinMenuStyle final : public QProxyStyle {
  public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
            case PM_MenuPanelWidth:
            case PM_MenuHMargin:
            case PM_MenuVMargin:
            case PM_SubMenuOverlap:
            case PM_MenuDesktopFrameWidth:
                return 0;
            default:
                return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (type == CT_MenuItem) {
            // The cast gives null for an option of another type, and the base style then answers.
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                return SkinMenu::itemSize(recordOf(*item), item->fontMetrics);
            }
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_PanelMenu) {
            painter->fillRect(option->rect, SkinMenu::kBackground);
            return;
        }
        // Returning without painting keeps the base style from drawing a frame of its own.
        if (element == PE_FrameMenu) {
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_MenuEmptyArea) {
            painter->fillRect(option->rect, SkinMenu::kBackground);
            return;
        }
        if (element == CE_MenuItem) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                const SkinMenuRecord record = recordOf(*item);
                const bool selected = (item->state & State_Selected) != 0;
                SkinMenu::drawItem(*painter, item->rect, record, selected, item->checked);
                // The arrow has to follow drawItem(), whose background fill covers the whole
                // rectangle.
                if (record.kind == SkinMenuRecord::Kind::Submenu) {
                    drawSubmenuArrow(*painter, item->rect);
                }
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

  private:
    static void drawSubmenuArrow(QPainter& painter, const QRect& rect) {
        // In an item 100 wide starting at x = 0, right() is 99, so the arrow runs from x = 91 to
        // 95, inside the last 16 columns that kArrowRoom keeps free of text.
        const int x = rect.right() - 8;
        const int y = rect.center().y();
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(SkinMenu::kText);
        painter.drawPolygon(QPolygon({QPoint(x, y - 4), QPoint(x + 4, y), QPoint(x, y + 4)}));
        painter.restore();
    }
};

}  // namespace

// QWidget::setStyle() takes no ownership, so the style is held here. style_ is declared before
// popup_ and is therefore destroyed after it, so the menus do not outlive their style.
SkinMenu::SkinMenu(QObject* parent) : QObject(parent), style_(new SkinMenuStyle) {}

// Defined here because the header only forward-declares QMenu and QStyle, and unique_ptr needs the
// complete types to delete them.
SkinMenu::~SkinMenu() = default;

void SkinMenu::load(PopupMenu menu, UiLanguage language) {
    // convert() appends to these three lists, so they must start empty; the old levels and choices
    // point into the popup that the reset below destroys.
    levels_.clear();
    records_.clear();
    choices_.clear();
    popup_.reset(convert(menuTree(menu), nullptr, language));
    const MenuMinimumWidth minimum = menuMinimumWidth(language);
    for (Level& level : levels_) {
        // The top level is told from the submenus by its pointer, so popup_ must already hold the
        // new tree.
        level.fontHeights = level.menu == popup_.get() ? minimum.popup : minimum.submenu;
        fit(level);
    }
}

// Builds one menu and calls itself for each submenu. A submenu's record is added before its items
// are converted, so a menu of A, B (holding C) and D gives the records A, B, C, D. The parent owns
// the returned menu; the top one has no parent and goes to popup_.
QMenu* SkinMenu::convert(std::span<const MenuNode> items, QMenu* parent, UiLanguage language) {
    auto* menu = new QMenu(parent);
    menu->setStyle(style_.get());
    // The 0 is a placeholder until load() sets the font heights, once the whole tree is built.
    levels_.push_back({menu, 0});
    // Each menu level gets its own group, made at its first choice item, so a user's choice in one
    // level leaves the other levels alone.
    QActionGroup* choices = nullptr;
    for (const MenuNode& node : items) {
        const std::string_view words = menuText(node.text, language);
        const QString text = QString::fromUtf8(words.data(), qsizetype(words.size()));
        if (node.isSeparator()) {
            records_.push_back({QString(), SkinMenuRecord::Kind::Separator});
            menu->addSeparator();
        } else if (!node.submenu.empty()) {
            records_.push_back({text, SkinMenuRecord::Kind::Submenu});
            QMenu* submenu = convert(node.submenu, menu, language);
            submenu->setTitle(text);
            menu->addMenu(submenu);
        } else {
            const MenuCommand command = node.command;
            records_.push_back(
                {text, node.choice ? SkinMenuRecord::Kind::Choice : SkinMenuRecord::Kind::Command,
                 command});
            QAction* action = menu->addAction(text);
            if (node.choice) {
                if (choices == nullptr) {
                    // Choosing the checked item again keeps it checked.
                    choices = new QActionGroup(menu);
                }
                action->setCheckable(true);
                choices->addAction(action);
                choices_.emplace_back(command, action);
            }
            // triggered is not emitted by setChecked(), so checkChoice() sends no commandChosen.
            // The command is captured by value because the handler runs long after this loop.
            connect(action, &QAction::triggered, this,
                    [this, command] { emit commandChosen(command); });
        }
    }
    return menu;
}

// Goes through the choices of every level, so a match in one menu also clears the checks in the
// others.
void SkinMenu::checkChoice(MenuCommand command) {
    for (const auto& [choice, action] : choices_) {
        action->setChecked(choice == command);
    }
}

// Where several levels have a checked item, the one converted first is returned.
MenuCommand SkinMenu::checkedChoice() const {
    for (const auto& [choice, action] : choices_) {
        if (action->isChecked()) {
            return choice;
        }
    }
    return MenuCommand::None;
}

void SkinMenu::fit(const Level& level) const {
    level.menu->setFont(font_);
    level.menu->setMinimumWidth(minimumWidth(level.fontHeights, QFontMetrics(font_)));
}

void SkinMenu::setItemFont(const QFont& font) {
    font_ = font;
    // The minimum widths count font heights, so they must be worked out again with the new font.
    for (const Level& level : levels_) {
        fit(level);
    }
}

// Does nothing before the first load. QMenu::popup() returns at once, and the choice arrives later
// through commandChosen.
void SkinMenu::popup(const QPoint& globalPos) {
    if (popup_) {
        popup_->popup(globalPos);
    }
}

// A text 60 pixels wide asks for 10 + 60 + 16 = 86 by 20 pixels.
QSize SkinMenu::itemSize(const SkinMenuRecord& record, const QFontMetrics& font) {
    if (record.kind == SkinMenuRecord::Kind::Separator) {
        // Qt leaves out an item of no width; the menu stretches the line to its own.
        return {1, kSeparatorHeight};
    }
    return {kTextIndent + font.horizontalAdvance(record.text) + kArrowRoom, kItemHeight};
}

// Zero font heights mean no minimum. With 5 font heights and a font 16 high the result is 10 + 80
// + 16 = 106.
int SkinMenu::minimumWidth(int fontHeights, const QFontMetrics& font) {
    return fontHeights == 0 ? 0 : kTextIndent + fontHeights * font.height() + kArrowRoom;
}

QColor SkinMenu::gradientLine(int y, int innerHeight) {
    // gradientChannel() divides by the height, so a height of zero must not reach it.
    if (innerHeight <= 0) {
        return kGradientTop;
    }
    return QColor(gradientChannel(kGradientTop.red(), kGradientBottom.red(), y, innerHeight),
                  gradientChannel(kGradientTop.green(), kGradientBottom.green(), y, innerHeight),
                  gradientChannel(kGradientTop.blue(), kGradientBottom.blue(), y, innerHeight));
}

void SkinMenu::drawItem(QPainter& painter, const QRect& rect, const SkinMenuRecord& record,
                        bool selected, bool checked) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (record.kind == SkinMenuRecord::Kind::Separator) {
        draw3dRect(painter, rect.adjusted(kSeparatorIndent, 0, 0, 0), QColor(255, 0, 0),
                   QColor(0, 0, 255));
        painter.restore();
        return;
    }
    if (!selected) {
        painter.fillRect(rect, kBackground);
    } else {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::white);
        // A one-pixel outline reaches one pixel beyond the width and height given to drawRect(),
        // so the rectangle is shrunk to keep the border inside the item.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        const QRect inner = rect.adjusted(1, 1, -1, -1);
        for (int y = 0; y < inner.height(); ++y) {
            painter.setPen(QPen(gradientLine(y, inner.height()), 1));
            painter.drawLine(inner.left(), inner.top() + y, inner.right(), inner.top() + y);
        }
    }
    if (checked) {
        // The indent holds the dot of the checked choice.
        painter.setPen(Qt::NoPen);
        painter.setBrush(kText);
        // In an item 20 high at the origin the centre row is 9, so the dot lies in columns 3 to 7
        // and rows 7 to 11, left of the text at 10.
        painter.drawEllipse(QRect(rect.left() + 3, rect.center().y() - 2, 5, 5));
    }
    painter.setPen(kText);
    painter.drawText(rect.adjusted(kTextIndent, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, record.text);
    painter.restore();
}

}  // namespace mdx::app
