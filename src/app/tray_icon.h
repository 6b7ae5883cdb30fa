#pragma once

// The program's icon in the desktop's system tray: the way back to the hidden window and to
// the tray menu. Adding an icon that is already there changes nothing, its tip included.
//
// The menu is handed to Qt, not popped up by hand: an XEmbed tray (X11) gets it from Qt at the
// pointer, and a StatusNotifierItem panel (KDE Plasma, GNOME with an AppIndicator extension,
// Wayland bars) gets it exported over D-Bus and shows it beside the icon itself. A program
// cannot place a window beside a Wayland panel.

#include <QIcon>
#include <QObject>
#include <QString>
#include <functional>

class QMenu;
class QSystemTrayIcon;

namespace mdx::app {

class TrayIcon : public QObject {
    Q_OBJECT

  public:
    explicit TrayIcon(const QIcon& icon, QObject* parent = nullptr);
    ~TrayIcon() override;

    void add(const QString& tip);
    void remove();
    // Changes the tip of the added icon (and of the next add).
    void setTip(const QString& tip);
    // The menu of the icon (not owned; set again when it is replaced).
    void setMenu(QMenu* menu);
    QMenu* menu() const;
    bool isAdded() const { return added_; }
    QString tip() const;

    // Whether the desktop shows a system tray at all; without one a hidden window could not be
    // reached again.
    bool isAvailable() const { return availability_(); }
    void setAvailabilityProbe(std::function<bool()> probe) { availability_ = std::move(probe); }

  signals:
    // Double click (and the single activation of trays that know no double click).
    void showWindowRequested();

  private:
    QSystemTrayIcon* icon_;
    bool added_ = false;
    std::function<bool()> availability_;
};

}  // namespace mdx::app
