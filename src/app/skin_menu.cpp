#include "app/skin_menu.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QPolygon>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <algorithm>

namespace mdx::app {

namespace {

constexpr int kCharWidth = 8;
constexpr int kItemHeight = 20;
constexpr int kSeparatorHeight = 1;
constexpr int kSeparatorIndent = 25;

int gradientChannel(int start, int end, int y, int height) {
    const int step = static_cast<int>(static_cast<double>(end - start) / height);
    return (start + step * y) & 0xFF;
}

// A frame whose top and left edges have one colour and whose bottom and right edges another,
// the bottom-right edges drawn last.
void draw3dRect(QPainter& painter, const QRect& r, const QColor& topLeft,
                const QColor& bottomRight) {
    painter.fillRect(QRect(r.x(), r.y(), r.width() - 1, 1), topLeft);
    painter.fillRect(QRect(r.x(), r.y(), 1, r.height() - 1), topLeft);
    painter.fillRect(QRect(r.x() + r.width() - 1, r.y(), 1, r.height()), bottomRight);
    painter.fillRect(QRect(r.x(), r.y() + r.height() - 1, r.width(), 1), bottomRight);
}

SkinMenuRecord recordOf(const QStyleOptionMenuItem& item) {
    switch (item.menuItemType) {
        case QStyleOptionMenuItem::Separator:
            return {QString(), SkinMenuRecord::kSeparator};
        case QStyleOptionMenuItem::SubMenu:
            return {item.text, SkinMenuRecord::kSubmenu};
        default:
            return {item.text, 1};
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
                SkinMenu::drawItem(*painter, item->rect, record, selected);
                if (record.command == SkinMenuRecord::kSubmenu) {
                    drawSubmenuArrow(*painter, item->rect);
                }
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

  private:
    static void drawSubmenuArrow(QPainter& painter, const QRect& rect) {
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

SkinMenu::SkinMenu(QObject* parent) : QObject(parent), style_(new SkinMenuStyle) {}

SkinMenu::~SkinMenu() = default;

void SkinMenu::load(std::span<const MenuNode> resource) {
    popup_ = nullptr;
    root_.reset();
    records_.clear();
    root_.reset(convert(resource, nullptr));
    const QList<QAction*> top = root_->actions();
    if (!top.isEmpty()) {
        popup_ = top.front()->menu();
    }
}

QMenu* SkinMenu::convert(std::span<const MenuNode> items, QMenu* parent) {
    auto* menu = new QMenu(parent);
    menu->setStyle(style_.get());
    menu->setFont(font_);
    for (const MenuNode& node : items) {
        const QString text = QString::fromUtf8(node.text.data(), qsizetype(node.text.size()));
        if (!node.submenu.empty()) {
            records_.push_back({text, SkinMenuRecord::kSubmenu});
            QMenu* submenu = convert(node.submenu, menu);
            submenu->setTitle(text);
            menu->addMenu(submenu);
        } else if (node.command == MenuCommand::None) {
            records_.push_back({text, SkinMenuRecord::kSeparator});
            menu->addSeparator();
        } else {
            const int command = static_cast<int>(node.command);
            records_.push_back({text, command});
            QAction* action = menu->addAction(text);
            connect(action, &QAction::triggered, this,
                    [this, command] { emit commandChosen(command); });
        }
    }
    return menu;
}

void SkinMenu::setItemFont(const QFont& font) {
    font_ = font;
    if (!root_) {
        return;
    }
    root_->setFont(font);
    for (QMenu* menu : root_->findChildren<QMenu*>()) {
        menu->setFont(font);
    }
}

void SkinMenu::popup(const QPoint& globalPos) {
    if (popup_) {
        popup_->popup(globalPos);
    }
}

QSize SkinMenu::measureItem(const SkinMenuRecord& record) {
    const int height =
        record.command == SkinMenuRecord::kSeparator ? kSeparatorHeight : kItemHeight;
    return {kCharWidth * int(record.text.size()), height};
}

QSize SkinMenu::itemSize(const SkinMenuRecord& record, const QFontMetrics& font) {
    QSize size = measureItem(record) + QSize(kCheckMarkRoom, 0);
    if (record.command != SkinMenuRecord::kSeparator) {
        size.setWidth(
            std::max(size.width(), kTextIndent + font.horizontalAdvance(record.text) + kArrowRoom));
    }
    return size;
}

QColor SkinMenu::gradientLine(int y, int innerHeight) {
    if (innerHeight <= 0) {
        return kGradientTop;
    }
    return QColor(gradientChannel(kGradientTop.red(), kGradientBottom.red(), y, innerHeight),
                  gradientChannel(kGradientTop.green(), kGradientBottom.green(), y, innerHeight),
                  gradientChannel(kGradientTop.blue(), kGradientBottom.blue(), y, innerHeight));
}

void SkinMenu::drawItem(QPainter& painter, const QRect& rect, const SkinMenuRecord& record,
                        bool selected) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (record.command == SkinMenuRecord::kSeparator) {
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
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        const QRect inner = rect.adjusted(1, 1, -1, -1);
        for (int y = 0; y < inner.height(); ++y) {
            painter.setPen(QPen(gradientLine(y, inner.height()), 1));
            painter.drawLine(inner.left(), inner.top() + y, inner.right(), inner.top() + y);
        }
    }
    painter.setPen(kText);
    painter.drawText(rect.adjusted(kTextIndent, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, record.text);
    painter.restore();
}

}  // namespace mdx::app
