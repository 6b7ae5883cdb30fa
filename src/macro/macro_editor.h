#pragma once

// The macro panel's editing logic without its widgets: the event list as lines of text, the
// counters of press and release lines, the steps inserted and deleted through the event list's
// context menu and the in-place delay edit. The window's list and edit controls show this state
// and forward the user's actions here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "macro/macro_store.h"
#include "macro/menu_command.h"
#include "macro/notifier.h"

namespace mdx {

// The most events a macro reaches through the editor.
constexpr int kMaxEditorEvents = 254;
// The delay of an inserted step and of the last recorded step.
constexpr std::uint16_t kDefaultDelayMs = 30;
inline constexpr std::string_view kOverflowMessage = "Overflow!!!";

// The lines of a macro of n events: 2n - 1 lines, the key line of event k at 2k and its delay
// line at 2k + 1; the delay of the last event is not shown.
std::vector<std::string> eventListLines(const MacroSlot& slot);

// The delay an edited delay line stands for: the leading number of the text before "ms"
// (parseLeadingInt), taken modulo 65536; a negative number gives 0.
std::uint16_t parseDelayLine(std::string_view text);

// What a context-menu command of the event list does.
enum class EditorCommand {
    InsertBefore,
    InsertAfter,
    ModifyDelay,
    DeleteEvent,
};

struct EditorMenuItem {
    MenuCommand menuCommand;
    EditorCommand command;
    std::uint8_t code;  // mouse-button code of an insert
    std::uint8_t action;
};

// What a menu command does to the event list, or nothing for a command of another menu.
std::optional<EditorMenuItem> editorMenuItem(MenuCommand command);

class MacroEditor {
  public:
    MacroEditor(MacroStore& store, Notifier& notifier) : store_(store), notifier_(notifier) {}

    // Panel state shared with the recorder and the painter.
    std::uint8_t recording = 0;
    int selectedLine = 0;
    int selectedEvent = 0;
    int editMacro = -1;  // -1 until a right click found a selected macro
    int eventLineCount = 0;
    int keyDownCount = 0;
    int keyUpCount = 0;

    // The event list and the repeat field as the widgets show them.
    std::vector<std::string> eventLines;
    int eventListSelection = -1;
    std::string repeatFieldText = "1";
    bool repeatFieldEnabled = false;

    MacroStore& store() { return store_; }
    Notifier& notifier() { return notifier_; }

    void refillEventList(int index);
    void appendEventLines(int index, int k);

    // "Overflow!!!" and false when the macro already holds 254 events.
    bool insertEvent(int index, int position, std::uint8_t code, std::uint8_t action);
    void deleteEvent(int index, int position);

    // A right click on the event list at line (or outside it): remembers the line, the event
    // and the macro the menu commands work on. Returns whether the context menu opens.
    bool rightClick(int line, bool insideList, int macroListSelection);
    // A context-menu command. Returns true when the in-place delay editor should open on
    // selectedLine (modify delay on a delay line).
    bool runMenuCommand(const EditorMenuItem& item);
    // The in-place editor ended; lineText is the text of line selectedLine now.
    void delayEditEnded(std::string_view lineText);

    // The save button: the repeat field's number (corrected in the field when it had to be
    // clamped) becomes the repeat count of currentMacro, then the set is written to
    // macroFilePath.
    Status saveButton();
    // The repeat on/off button: flips repeat of currentMacro and shows its count in the field
    // while repeat is on.
    void repeatButton();

  private:
    MacroSlot* editableSlot(int index);

    MacroStore& store_;
    Notifier& notifier_;
};

}  // namespace mdx
