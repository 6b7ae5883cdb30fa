#pragma once

// MainWindow: the frameless, skin-painted main window. It owns the start sequence, the
// stop sequence (exitDriver, the one way out), the tray icon and the two owner-drawn menus,
// and hands pointer input and painting to the parts that own them.

#include <QIcon>
#include <QImage>
#include <QRegion>
#include <QWidget>
#include <atomic>
#include <functional>
#include <string_view>

#include "app/driver_session.h"
#include "app/skin_menu.h"
#include "app/start_sequence.h"
#include "app/tray_icon.h"
#include "platform/notifier.h"

namespace mdx::app {

// Pointer input of the skinned pages (the main page controller implements it).
class WindowInput {
  public:
    virtual ~WindowInput() = default;
    virtual void mouseMoved(const QPoint& pos) = 0;
    virtual void leftPressed(const QPoint& pos) = 0;
    virtual void leftReleased(const QPoint& pos) = 0;
};

class MainWindow : public QWidget, public Notifier {
    Q_OBJECT

  public:
    // The size of the window before the skin gives it its own.
    static constexpr QSize kDefaultSize{800, 642};

    explicit MainWindow(DriverSession& session, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The other parts fill in their steps before initialise() runs it.
    StartSequence& startSequence() { return sequence_; }
    // Runs the start sequence; false when it ended the program (no mouse, missing layout).
    bool initialise();

    // The stop sequence: tray icon removed, exit report, pointer speed 10, window gone, workers
    // stopped, then driverExited(). Runs once; later calls do nothing.
    void exitDriver();
    bool hasExited() const { return exited_; }

    void showAndRestore();
    // The close handler (window manager's close, Alt+F4, the skin's close button): hide to the
    // tray, or minimise where the desktop has no tray.
    void closeToTray();
    // Lets the window manager move the window, from a press on no area of the skin.
    void startSystemMove();

    int uiLanguage() const { return uiLanguage_; }
    void setUiLanguage(int uiLanguage) { uiLanguage_ = uiLanguage; }
    // The title, the font and the two menus of the current language.
    void applyLanguage();

    SkinMenu& trayMenu() { return trayMenu_; }
    SkinMenu& macroMenu() { return macroMenu_; }
    TrayIcon& trayIcon() { return tray_; }
    QFont languageFont() const { return font(); }

    // What the parts that land later plug in.
    void setPageSource(std::function<QImage()> compose) { pageSource_ = std::move(compose); }
    void setSkinSize(const QSize& size);
    void setShape(const QRegion& region);
    void setWindowInput(WindowInput* input) { input_ = input; }
    void setMacroMenuHandler(std::function<void(int)> handler) {
        macroMenuHandler_ = std::move(handler);
    }
    // Where messages go; a message box by default.
    void setMessageHandler(std::function<void(const QString&)> handler) {
        messageHandler_ = std::move(handler);
    }

    // Notifier, for the core: safe from any thread.
    void showMessage(std::string_view text) override;
    void requestRepaint() override;
    void requestExit() override;

    void openWindowMenu();
    void showAbout();

  signals:
    void driverExited();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    void installOwnSteps();
    void onTrayCommand(int command);
    void showMessageHere(const QString& text);

    DriverSession& session_;
    StartSequence sequence_;
    SkinMenu trayMenu_;
    SkinMenu macroMenu_;
    QIcon icon_;
    TrayIcon tray_;
    int uiLanguage_ = 0;
    bool exited_ = false;
    std::atomic<bool> exitRequested_ = false;
    std::function<QImage()> pageSource_;
    WindowInput* input_ = nullptr;
    std::function<void(int)> macroMenuHandler_;
    std::function<void(const QString&)> messageHandler_;
};

}  // namespace mdx::app
