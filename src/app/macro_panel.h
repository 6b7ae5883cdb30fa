#pragma once

// MacroPanel: the four controls of the macro editor on the advanced page, the macro list, the
// event list, the name field and the repeat-count field, placed at the advanced layout's
// rectangles in the font of the interface language, white on black. It shows what the
// MacroEditor holds and forwards the user's actions to it and to the macro store: choosing a
// macro, the event list's context menu (drawn by the window's SkinMenu), the in-place delay
// edit, and the advanced-page buttons that the page controller forwards.
//
// The panel is one child widget of the main window covering the four controls; its mask is
// their union, so the skin between them keeps its presses.

#include <QPoint>
#include <QWidget>
#include <functional>

#include "base/status.h"
#include "macro/menu_command.h"
#include "profile/ui_language.h"
#include "skin/layout.h"

class QLineEdit;
class QListWidget;

namespace mdx {
class MacroEditor;
}

namespace mdx::app {

class EditableList;
class SkinMenu;

class MacroPanel : public QWidget {
    Q_OBJECT

  public:
    // Hidden until the advanced page is shown. The editor's store must hold the loaded macros:
    // the event line kept selected starts at the last event of the current macro. contextMenu
    // holds the event list's menu of the interface language (the window reloads it on a
    // language switch); its commands of that menu reach the panel.
    MacroPanel(QWidget* window, MacroEditor& editor, SkinMenu& contextMenu,
               const skin::SkinLayouts& layouts, UiLanguage uiLanguage);

    // Places and styles the controls again, after a language switch reloaded the layouts.
    void applySkin(const skin::SkinLayouts& layouts, UiLanguage uiLanguage);
    UiLanguage uiLanguage() const { return uiLanguage_; }

    // The page switches: entering shows the controls and refills the macro list; leaving hides
    // them (an open delay edit ends as on a focus loss).
    void enterPage();
    void leavePage();

    // The advanced-page buttons.
    // New macro named by the name field; an existing name selects that macro instead.
    void createMacro();
    // Deletes the selected macro; nothing while recording or with none selected.
    void deleteMacro();
    // The repeat field's number (corrected in the field when out of 1..65535) becomes the
    // repeat count of the current macro, then the macros are written to the language's macro
    // file; a failure is also shown to the user.
    Status saveMacros();
    void toggleRepeat();
    // The record button: the event list takes the focus, then the hook runs with the macro
    // list's selection (-1 for none), then the panel shows what the recorder left.
    void record();
    void setRecordHook(std::function<void(int macroListSelection)> hook) {
        recordHook_ = std::move(hook);
    }
    // While a recording gets only the keys of the focused window, the event list says so under
    // its lines, in the interface language.
    void showFocusOnlyNotice(bool shown);

    // Rebuilds the macro list from the store and selects the current macro.
    void refill();
    // Shows the editor's event lines, selection and repeat field; after the recorder stored a
    // step, only the new lines are added.
    void showEditorState();

    // A right-button release at a global position: remembers the line, event and macro the
    // menu commands work on, and opens the context menu over the event list's lines. The event
    // list calls it for its own releases; the window may forward others on the advanced page.
    // Nothing while recording.
    void rightClick(QPoint globalPos);

    QListWidget* macroList() const { return macroList_; }
    EditableList* eventList() const { return eventList_; }
    QLineEdit* nameField() const { return nameField_; }
    QLineEdit* repeatField() const { return repeatField_; }

  signals:
    // The press and release counts changed: the window paints them on the skin.
    void countersChanged();

  protected:
    // The right button never chooses a macro: its release on the macro list is a right click
    // of the page.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void macroSelected();
    void selectMacroLine(int line);
    void runMenuCommand(MenuCommand command);
    void delayEditEnded();
    void showRepeatField();

    MacroEditor& editor_;
    SkinMenu& contextMenu_;
    UiLanguage uiLanguage_;
    QListWidget* macroList_;
    EditableList* eventList_;
    QLineEdit* nameField_;
    QLineEdit* repeatField_;
    std::function<void(int)> recordHook_;
    bool focusOnlyNotice_ = false;
    // The counters at the last showEditorState, to signal only a change.
    int shownKeyDownCount_ = 0;
    int shownKeyUpCount_ = 0;
};

}  // namespace mdx::app
