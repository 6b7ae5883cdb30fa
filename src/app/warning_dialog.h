#pragma once

// WarningDialog: the small skinned window shown before the menu of the only button that still
// has the primary click. Its outline comes from the warning mask; its confirm and cancel buttons
// and the message are areas of the warning layout. A release on confirm goes on, a release on
// cancel or Escape cancels; Enter does nothing.
//
// It is a popup of the main window, so that a Wayland compositor places it where it is asked
// to, and it takes the pointer and the keyboard until it is answered, as a modal window would:
// presses outside it are swallowed. Closed any other way (the compositor dismisses popups when
// another program is clicked), it cancels.

#include <QEventLoop>
#include <QImage>
#include <QPoint>
#include <QWidget>

#include "app/popup_skin.h"
#include "app/skin/skin_images.h"
#include "skin/warning_plan.h"

namespace mdx::app {

class WarningDialog : public QWidget {
    Q_OBJECT

  public:
    // Shaped and placed with its top-left corner at screenPos (moved onto the screen).
    WarningDialog(QWidget* parent, QPoint screenPos, const PopupSkin& skin);

    // Shows a new warning and waits for the answer: true when the user confirmed.
    static bool confirm(QWidget* parent, QPoint screenPos, const PopupSkin& skin);
    // Shows this warning and waits for the answer.
    bool exec();

    skin::WarningButton hover() const { return hover_; }
    QImage render();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void setHover(skin::WarningButton button);
    void answer(bool confirmed);

    PopupSkin skin_;
    skin::SkinImages images_;
    skin::WarningButton hover_ = skin::WarningButton::None;
    bool confirmed_ = false;
    QEventLoop* waiting_ = nullptr;
};

}  // namespace mdx::app
