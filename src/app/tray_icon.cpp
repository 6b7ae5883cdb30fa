/*
 * Wraps a QSystemTrayIcon so that repeated add and remove calls do nothing, with added_ as the
 * guard, and turns activations into showWindowRequested.
 */
#include "app/tray_icon.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace mdx::app {

TrayIcon::TrayIcon(const QIcon& icon, QObject* parent)
    : QObject(parent),
      icon_(new QSystemTrayIcon(icon, this)),
      availability_(&QSystemTrayIcon::isSystemTrayAvailable) {
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                switch (why) {
                    case QSystemTrayIcon::DoubleClick:
                    // Where the tray reports a Trigger before the DoubleClick, one double click
                    // emits the signal twice.
                    case QSystemTrayIcon::Trigger:
                        emit showWindowRequested();
                        break;
                    // Other reasons, such as a request for the context menu, are left to Qt, which
                    // has the menu from setMenu.
                    default:
                        break;
                }
            });
}

TrayIcon::~TrayIcon() {
    remove();
}

void TrayIcon::add(const QString& tip) {
    if (added_) {
        return;
    }
    icon_->setToolTip(tip);
    icon_->show();
    added_ = true;
}

void TrayIcon::remove() {
    if (!added_) {
        return;
    }
    icon_->hide();
    added_ = false;
}

void TrayIcon::setTip(const QString& tip) {
    icon_->setToolTip(tip);
}

void TrayIcon::setMenu(QMenu* menu) {
    icon_->setContextMenu(menu);
}

QMenu* TrayIcon::menu() const {
    return icon_->contextMenu();
}

QString TrayIcon::tip() const {
    return icon_->toolTip();
}

}  // namespace mdx::app
