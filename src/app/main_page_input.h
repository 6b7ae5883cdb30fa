#pragma once

// The pointer on the skinned main window: mouse moves, left presses and releases go to the page
// controller, and what it asks for is carried out here with the session (save, apply, profiles,
// hide) and the window (repaint, move, minimise, tray). The colour page's preview runs while that
// page is shown on a visible window.
//
// The function menu and the warning before it are windows of their own, reached through the
// hooks (which do nothing until the window's skin sets them); the file dialogs go through
// FileDialogs, whose chooser tests replace.

#include <QObject>
#include <QPoint>
#include <QRegion>
#include <QString>
#include <functional>

#include "app/colour_preview_animation.h"
#include "app/file_dialogs.h"
#include "base/status.h"
#include "profile/ui_language.h"
#include "skin/main_page_controller.h"

namespace mdx {
class Session;
}

namespace mdx::app {

class MacroPanel;
class MainWindow;

struct PageHooks {
    // Asked before the menu of the button that would take away the last primary click; false
    // cancels the menu.
    std::function<bool(QPoint screenPos)> confirmWarning = [](QPoint) { return true; };
    // The menu of button 0-7 at a screen position (just under its caption).
    std::function<void(int button, QPoint screenPos)> openFunctionMenu = [](int, QPoint) {};
    // Closes the menu if it is still there.
    std::function<void()> closeFunctionMenu = [] {};
    // The language buttons: 0 Chinese, 1 English.
    std::function<void(UiLanguage uiLanguage)> switchLanguage = [](UiLanguage) {};
};

class MainPageInput : public QObject {
    Q_OBJECT

  public:
    // repaintRegion: the window's outline without the macro editor's controls, used for hover
    // repaints on the advanced page; empty, the areas are repainted as they are.
    MainPageInput(MainWindow& window, Session& session, const skin::SkinLayouts& layouts,
                  const QRegion& repaintRegion);
    // Waits for the applies and restores it queued: their ends call back into it.
    ~MainPageInput() override;

    PageHooks& hooks() { return hooks_; }
    // The advanced page's macro panel, which takes the page's macro buttons; none until the
    // start made it.
    void setMacroPanel(MacroPanel* panel) { panel_ = panel; }
    // The profile and macro file dialogs: Qt's, or a test's chooser.
    void setFileChooser(FileChooser chooser);
    const skin::MainPageController& controller() const { return controller_; }
    const ColourPreviewAnimation& preview() const { return preview_; }

    // The controller's page, hover and press and the preview, for the painter.
    void fillPageState(skin::PageState& state) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void carryOut(const skin::PageEffects& effects);
    void carryOut(const skin::PageEffect& effect, QRegion& dirty);
    void openFunctionMenu(const skin::PageEffect& effect);
    void transfer(skin::EffectKind kind);
    void macroButton(skin::EffectKind kind);
    void report(const Status& status);
    // For the end of a background apply, on the session's thread.
    std::function<void(Status)> reportFromWorker();
    // The same for an apply, which also says when no mouse took the reports.
    std::function<void(Status)> reportApplyFromWorker();
    // Runs the preview while the colour page is shown on a visible, not minimised window.
    void followVisibility(bool visible);

    MainWindow& window_;
    Session& session_;
    const QRegion& repaintRegion_;
    skin::MainPageController controller_;
    ColourPreviewAnimation preview_;
    PageHooks hooks_;
    FileDialogs files_;
    MacroPanel* panel_ = nullptr;
};

}  // namespace mdx::app
