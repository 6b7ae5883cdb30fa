#pragma once

// The keys the main window keeps from its controls: Escape and Enter presses never close or
// confirm anything (their releases still reach the controls, where the in-place editors act on
// them), F10 never reaches a menu, Alt+Space opens the window menu and Alt+F4 closes (where a
// window manager does not take the key first).

#include <QEvent>
#include <QObject>

namespace mdx::app {

enum class KeyAction {
    Pass,
    Swallow,
    OpenWindowMenu,
    Close,
};

KeyAction filterKey(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers);

// Applies filterKey to the key events of one window and its child widgets.
class KeyFilter : public QObject {
    Q_OBJECT

  public:
    explicit KeyFilter(QWidget* window);

  signals:
    void windowMenuRequested();
    void closeRequested();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
};

}  // namespace mdx::app
