#pragma once

// WarningDialog: the small skinned modal window shown before the menu of the only button that
// still has the primary click. Its outline comes from the warning mask; its confirm and cancel
// buttons and the message are areas of the warning layout. A release on confirm goes on, a
// release on cancel or Escape cancels; Enter does nothing.

#include <QDialog>
#include <QImage>
#include <QPoint>

#include "app/popup_skin.h"
#include "skin/qt/skin_images.h"
#include "skin/warning_plan.h"

namespace mdx::app {

class WarningDialog : public QDialog {
    Q_OBJECT

  public:
    // Shaped and placed with its top-left corner at screenPos (moved onto the screen).
    WarningDialog(QWidget* parent, QPoint screenPos, const PopupSkin& skin);

    // Runs a new warning modally: true when the user confirmed.
    static bool confirm(QWidget* parent, QPoint screenPos, const PopupSkin& skin);

    skin::WarningButton hover() const { return hover_; }
    QImage render();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void setHover(skin::WarningButton button);

    PopupSkin skin_;
    skin::SkinImages images_;
    skin::WarningButton hover_ = skin::WarningButton::None;
};

}  // namespace mdx::app
