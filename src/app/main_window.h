#pragma once

// MainWindow: the frameless, skin-painted main window. It owns the start sequence, the
// stop sequence (exitProgram, the one way out), the tray icon and the two owner-drawn menus,
// and hands pointer input and painting to the parts that own them.

#include <QIcon>
#include <QImage>
#include <QRegion>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <functional>
#include <string_view>

#include "app/skin_menu.h"
#include "app/tray_icon.h"
#include "macro/notifier.h"
#include "profile/ui_language.h"
#include "session/resident_state.h"
#include "session/session.h"

namespace mdx::app {

class MainWindow : public QWidget, public Notifier {
    Q_OBJECT

  public:
    // The size of the window before the skin gives it its own.
    static constexpr QSize kDefaultSize{800, 642};

    explicit MainWindow(Session& session, QWidget* parent = nullptr);
    ~MainWindow() override;

    Session& session() { return session_; }

    // Start steps (the order is the start-up's): the interface language read from the session,
    // the title, the font and menus of the language, the mouse opened (false: no mouse, the
    // prompt was shown and the program ends), the tray icon.
    void takeLanguageFromSession();
    bool openMouse();
    void addTrayIcon();
    // Whether something asked for the end during the start (a missing layout file).
    bool exitRequested() const { return exitRequested_; }

    // The stop sequence: tray icon removed, the session's exit sequence (workers stopped, exit
    // report, pointer speed 10), window gone, then programExited(). Runs once.
    void exitProgram();
    bool hasExited() const { return exited_; }

    void showAndRestore();
    // The close handler (window manager's close, Alt+F4, the skin's close button): hide to the
    // tray. Without a tray: minimise on X11, where the window manager keeps it in its task list;
    // hide on Wayland, where a compositor may ignore a minimise (a second start shows it again).
    void closeToTray();
    // Lets the window manager move the window (a press on no area of the skin).
    void startSystemMove();

    UiLanguage uiLanguage() const { return uiLanguage_; }
    void setUiLanguage(UiLanguage uiLanguage) { uiLanguage_ = uiLanguage; }
    // The title, the font and the two menus of the current language.
    void applyLanguage();

    // The state the tray shows: its tip, and the current profile checked in its menu.
    void showState(const ResidentState& state);
    const ResidentState& shownState() const { return shown_; }

    SkinMenu& trayMenu() { return trayMenu_; }
    SkinMenu& macroMenu() { return macroMenu_; }
    TrayIcon& trayIcon() { return tray_; }
    QFont languageFont() const { return font(); }

    // What the parts that land later plug in.
    // compose gets the region the paint shows; what lies outside it need not be drawn.
    void setPageSource(std::function<QImage(const QRegion& dirty)> compose) {
        pageSource_ = std::move(compose);
    }
    void setSkinSize(const QSize& size);
    // The outline: the input region everywhere (the X shape on X11), and the edge of what is
    // painted; outside it the window is see-through where the desktop composites.
    void setShape(const QRegion& region);
    // Where messages go; by default a message box that does not hold up the caller: no event
    // loop of its own, so the start goes on and a signal still ends the program.
    void setMessageHandler(std::function<void(const QString&)> handler) {
        messageHandler_ = std::move(handler);
    }

    // Notifier, for the core: safe from any thread.
    void showMessage(std::string_view text) override;
    void requestRepaint() override;
    void requestExit() override;
    // From holdMessages() to showHeldMessages() message boxes wait: the start's boxes open once
    // the window is shown, above it.
    void holdMessages() { holdingMessages_ = true; }
    void showHeldMessages();
    // Whether a message box is open; the last one closed emits messagesClosed().
    bool hasOpenMessages() const { return openMessages_ > 0; }

    // The window's own menu (Restore, Minimise, Close, Application profiles, About, Exit) at a
    // global position, or at
    // the window's corner.
    void openWindowMenu(QPoint globalPos);
    void openWindowMenuAtCorner() { openWindowMenu(mapToGlobal(QPoint(0, 0))); }
    void showAbout();

  signals:
    // The stop sequence began, before anything stopped.
    void exitStarted();
    void programExited();
    // A profile (1-5) was chosen in the tray menu.
    void profileChosen(int profile);
    // "Application profiles…" was chosen in the tray menu or the window's own menu.
    void appProfilesRequested();
    void messagesClosed();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void onTrayCommand(MenuCommand command);
    void showMessageHere(const QString& text);
    void openMessageBox(const QString& text);

    Session& session_;
    SkinMenu trayMenu_;
    SkinMenu macroMenu_;
    QIcon icon_;
    TrayIcon tray_;
    UiLanguage uiLanguage_;
    ResidentState shown_;
    bool exited_ = false;
    int openMessages_ = 0;
    bool holdingMessages_ = false;
    QStringList heldMessages_;
    std::atomic<bool> exitRequested_ = false;
    std::function<QImage(const QRegion& dirty)> pageSource_;
    std::function<void(const QString&)> messageHandler_;
    QRegion shape_;
};

}  // namespace mdx::app
