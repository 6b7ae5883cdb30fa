#pragma once

// The skin of the main window: the images and layouts of the skins folder, the start steps that
// load them and shape the window, the pointer on its pages, the composed page the window paints,
// and the screenshots of every page.

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <filesystem>
#include <memory>
#include <string_view>

#include "app/function_menu.h"
#include "app/macro_panel.h"
#include "app/main_page_input.h"
#include "app/skin/skin_images.h"
#include "app/window_recording.h"
#include "base/status.h"
#include "macro/macro_editor.h"
#include "macro/macro_store.h"
#include "macro/notifier.h"
#include "profile/ui_language.h"
#include "skin/layout.h"
#include "skin/page_state.h"

namespace mdx {
class Session;
}

namespace mdx::app {

class MainWindow;

class WindowSkin {
  public:
    // Makes the window paint the composed main page.
    WindowSkin(MainWindow& window, Session& session);
    ~WindowSkin();
    WindowSkin(const WindowSkin&) = delete;
    WindowSkin& operator=(const WindowSkin&) = delete;

    // Start steps: where the images are, the main, colour and advanced page layouts, the
    // warning window's layout, the window's size and outline from the main page and its mask.
    void setSkinsFolder();
    void loadPageLayouts();
    void loadWarningLayout();
    void shapeWindow();

    // The whole interface in the other language at once: the language's layouts, user macros,
    // font, menus and title; the window repaints once.
    void switchLanguage(UiLanguage uiLanguage);

    // What the painter shows of a page in the current state, with nothing hovered.
    skin::PageState pageState(skin::Page page) const;
    QImage composePage(skin::Page page);
    // The page the window shows, hovered and pressed as the pointer left it.
    skin::PageState windowState() const;
    // dirty: the region the paint shows (empty: all of it). Composed at the window's device
    // pixel ratio, in the pixels of its screen.
    QImage composeWindow(const QRegion& dirty = QRegion());

    MainPageInput& input() { return input_; }
    WindowRecording& recording() { return recording_; }
    // The menu, the warning and the file dialogs the window's pages open.
    PageHooks& hooks() { return input_.hooks(); }

    // Writes main.png, advanced.png and colour.png into dir (created when missing).
    Status writeScreenshots(const std::filesystem::path& dir);

    const skin::SkinLayouts& layouts() const { return layouts_; }

    // Start step, once the macros and menus are loaded: the advanced page's macro panel.
    void createMacroPanel();
    MacroPanel* macroPanel() { return panel_; }

  private:
    // The macro editor's messages go to the window. A repaint it asks for (the recorder's come
    // from the capture's thread) also shows the editor's lines in the panel, on the window's
    // thread, read under the macro store's lock.
    class EditorNotifier final : public Notifier {
      public:
        explicit EditorNotifier(WindowSkin& skin) : skin_(skin) {}
        void showMessage(std::string_view text) override;
        void requestRepaint() override;
        void requestExit() override;

      private:
        WindowSkin& skin_;
    };

    // After the macro editor's state changed: its areas of the advanced page, or the window.
    void repaintMacroState();

    MainWindow& window_;
    Session& session_;
    // Context of what the editor queues to the window's thread: it goes with the skin.
    QObject queue_;
    EditorNotifier editorNotifier_{*this};
    // The macro panel's state (recording, the press and release counts) as the painter shows it.
    MacroEditor editor_;
    skin::SkinImages images_;
    skin::SkinLayouts layouts_;
    // The window's outline without the macro editor's controls.
    QRegion repaintRegion_;
    MainPageInput input_;
    WindowRecording recording_;
    // A child of the window; the skin deletes it first when it goes, as it uses the editor.
    QPointer<MacroPanel> panel_;
    // The function menu while it is open; it deletes itself when it closes.
    QPointer<FunctionMenu> menu_;
};

}  // namespace mdx::app
