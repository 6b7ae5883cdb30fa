#pragma once

// The program's icon in the desktop's system tray: the way back to the hidden window and to
// the tray menu. Adding an icon that is already there changes nothing, its tip included.

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>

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
    bool isAdded() const { return added_; }
    QString tip() const;

    // Whether the desktop shows a system tray at all; without one a hidden window could not be
    // reached again.
    bool isAvailable() const { return availability_(); }
    void setAvailabilityProbe(std::function<bool()> probe) { availability_ = std::move(probe); }

  signals:
    // Double click (and the single activation of trays that know no double click).
    void showWindowRequested();
    // Right click: the tray menu at the cursor.
    void menuRequested(const QPoint& globalPos);

  private:
    QSystemTrayIcon* icon_;
    bool added_ = false;
    std::function<bool()> availability_;
};

}  // namespace mdx::app
