/*
 * Edits the macros of a MacroStore through a list of text lines in which key lines have even
 * numbers and delay lines odd ones. A right click stores the line, event and macro; runMenuCommand
 * then works on those, changes the slot inside withSlots and rebuilds the lines from it. Modify
 * delay changes nothing by itself: it asks for the in-place editor, whose result arrives in
 * delayEditEnded. The save and repeat buttons work on the store's current macro, which is separate
 * from the one being edited.
 */
#include "macro/macro_editor.h"

#include <algorithm>
#include <array>

#include "ini/leading_int.h"
#include "macro/key_codes.h"
#include "macro/macro_file.h"
#include "macro/macro_record.h"

namespace mdx {

namespace {

using enum EditorCommand;

// One row per command of the event list's context menu.
struct EditorMenuRow {
    MenuCommand menuCommand;
    EditorCommand command;
    std::uint8_t code;  // mouse-button code of an insert
    std::uint8_t action;
};

// Code and action are 0 where nothing is inserted, and runMenuCommand doesn't read them there. The
// size is spelled out, so it has to change with the number of rows.
constexpr std::array<EditorMenuRow, 14> kMenuRows{{
    {MenuCommand::BeforeLeftDown, InsertBefore, kLeftButtonCode, kActionPress},
    {MenuCommand::BeforeLeftUp, InsertBefore, kLeftButtonCode, kActionRelease},
    {MenuCommand::BeforeRightDown, InsertBefore, kRightButtonCode, kActionPress},
    {MenuCommand::BeforeRightUp, InsertBefore, kRightButtonCode, kActionRelease},
    {MenuCommand::BeforeMiddleDown, InsertBefore, kMiddleButtonCode, kActionPress},
    {MenuCommand::BeforeMiddleUp, InsertBefore, kMiddleButtonCode, kActionRelease},
    {MenuCommand::AfterLeftDown, InsertAfter, kLeftButtonCode, kActionPress},
    {MenuCommand::AfterLeftUp, InsertAfter, kLeftButtonCode, kActionRelease},
    {MenuCommand::AfterRightDown, InsertAfter, kRightButtonCode, kActionPress},
    {MenuCommand::AfterRightUp, InsertAfter, kRightButtonCode, kActionRelease},
    {MenuCommand::AfterMiddleDown, InsertAfter, kMiddleButtonCode, kActionPress},
    {MenuCommand::AfterMiddleUp, InsertAfter, kMiddleButtonCode, kActionRelease},
    {MenuCommand::ModifyDelay, EditorCommand::ModifyDelay, 0, 0},
    {MenuCommand::DeleteEvent, EditorCommand::DeleteEvent, 0, 0},
}};

}  // namespace

std::vector<std::string> eventListLines(const MacroSlot& slot) {
    std::vector<std::string> lines;
    for (int k = 0; k < slot.eventCount; ++k) {
        // The delay above the key line of event k belongs to event k - 1, which is why the last
        // event's delay gets no line.
        if (k > 0) {
            lines.push_back(delayText(slot.delays[k - 1]));
        }
        lines.push_back(stepText(eventAt(slot, k)));
    }
    return lines;
}

std::uint16_t parseDelayLine(std::string_view text) {
    // Without "ms" find returns npos and the whole text is kept. "70000ms" becomes 70000 and then
    // 70000 - 65536 = 4464.
    text = text.substr(0, text.find("ms"));
    const int value = parseLeadingInt(utf8ToUtf16(text));
    // The high byte takes value / 256 and the low byte the rest, so the delay is value modulo
    // 65536; a negative value would wrap to a huge delay and is taken as 0.
    return value < 0 ? 0 : static_cast<std::uint16_t>(value & 0xFFFF);
}

std::optional<EditorMenuItem> editorMenuItem(MenuCommand command) {
    for (const EditorMenuRow& row : kMenuRows) {
        if (row.menuCommand == command) {
            return EditorMenuItem{command, row.command, row.code, row.action};
        }
    }
    return std::nullopt;
}

// Null tells the caller to change nothing. Displaying has the wider limit kUserSlotCount, so a
// slot can be shown without being editable.
MacroSlot* MacroEditor::editableSlot(int index) {
    // Slot 12 is the blank and never edited.
    if (index < 0 || index >= kMaxUserMacros) {
        return nullptr;
    }
    return &store_.userMacros[index];
}

// The list, counters and selection are cleared before the early returns, so an index out of range
// or an empty macro shows an empty list.
void MacroEditor::refillEventList(int index) {
    keyDownCount = 0;
    keyUpCount = 0;
    eventLines.clear();
    eventListSelection = -1;
    if (index < 0 || index >= kUserSlotCount) {
        return;
    }
    const MacroSlot& slot = store_.userMacros[index];
    if (slot.eventCount == 0) {
        return;
    }
    // Each append also counts the event and works out the selection again, so the selection
    // settles on selectedLine once the list is long enough to hold it.
    for (int k = 0; k < slot.eventCount; ++k) {
        appendEventLines(index, k);
    }
    if (slot.repeatEnabled == 1) {
        repeatFieldText = std::to_string(slot.repeatCount);
        repeatFieldEnabled = true;
    } else {
        repeatFieldText = "1";
        repeatFieldEnabled = false;
    }
}

// Events have to be appended in order from 0, or the even and odd line numbers no longer match the
// events. Appending event k also shows the delay of event k - 1, which must be stored by then.
void MacroEditor::appendEventLines(int index, int k) {
    if (index < 0 || index >= kUserSlotCount || k < 0 || k >= kSlotEventCapacity) {
        return;
    }
    const MacroSlot& slot = store_.userMacros[index];
    if (k > 0) {
        eventLines.push_back(delayText(slot.delays[k - 1]));
    }
    const MacroEvent event = eventAt(slot, k);
    eventLines.push_back(stepText(event));
    keyDownCount += event.action == kActionPress ? 1 : 0;
    keyUpCount += event.action == kActionRelease ? 1 : 0;
    notifier_.requestRepaint();
    // While recording, the newest key line is selected; otherwise selectedLine is, or nothing when
    // it lies outside the list.
    const int line = recording != 0 ? static_cast<int>(eventLines.size()) - 1 : selectedLine;
    eventListSelection = line >= 0 && line < static_cast<int>(eventLines.size()) ? line : -1;
}

bool MacroEditor::insertEvent(int index, int position, std::uint8_t code, std::uint8_t action) {
    MacroSlot* slot = editableSlot(index);
    if (slot == nullptr) {
        return false;
    }
    const int oldCount = slot->eventCount;
    // Checked before the slot is touched, so a refused insert leaves the macro and selection as
    // they were.
    if (oldCount + 1 > kMaxEditorEvents) {
        notifier_.showMessage(kOverflowMessage);
        return false;
    }
    // A position past the end appends, so no event is left undefined in between.
    position = std::clamp(position, 0, oldCount);
    store_.withSlots([&] {
        slot->eventCount = static_cast<std::uint8_t>(oldCount + 1);
        // Runs from the end downwards so that no event is overwritten before it has moved. With 3
        // events and position 1, event 2 goes to 3 and event 1 to 2, which frees 1.
        for (int k = oldCount - 1; k >= position; --k) {
            setEventAt(*slot, k + 1, eventAt(*slot, k));
        }
        setEventAt(*slot, position, {code, action, kDefaultDelayMs});
    });
    selectedLine += 2;
    return true;
}

void MacroEditor::deleteEvent(int index, int position) {
    MacroSlot* slot = editableSlot(index);
    if (slot == nullptr || position < 0) {
        return;
    }
    const int oldCount = slot->eventCount;
    // Keeps the count of an empty macro at 0 instead of letting it wrap in the 8-bit field.
    const int newCount = std::max(oldCount - 1, 0);
    store_.withSlots([&] {
        slot->eventCount = static_cast<std::uint8_t>(newCount);
        // Removing the last event needs no move, since the lower count already leaves it out.
        // Otherwise the later ones move down in ascending order: with 4 events and position 1, 2
        // goes to 1 and 3 to 2.
        if (position < newCount) {
            for (int k = position + 1; k < oldCount; ++k) {
                setEventAt(*slot, k - 1, eventAt(*slot, k));
            }
        }
    });
}

bool MacroEditor::rightClick(int line, bool insideList, int macroListSelection) {
    selectedLine = line;
    eventLineCount = static_cast<int>(eventLines.size());
    eventListSelection = line >= 0 && line < eventLineCount ? line : -1;
    selectedEvent = eventListSelection / 2;
    // The minimum keeps -1 for no selection and limits the rest to the last editable slot.
    editMacro = std::min(macroListSelection, kMaxUserMacros - 1);
    // An empty list opens the menu too, so that a first event can be inserted.
    return insideList && (selectedLine < eventLineCount || eventLineCount == 0);
}

bool MacroEditor::runMenuCommand(const EditorMenuItem& item) {
    // Without a selected macro there is nothing to edit.
    if (recording != 0 || editMacro < 0) {
        return false;
    }
    switch (item.command) {
        case InsertBefore:
            insertEvent(editMacro, selectedEvent, item.code, item.action);
            break;
        case InsertAfter:
            if (!eventLines.empty()) {
                insertEvent(editMacro, selectedEvent + 1, item.code, item.action);
            } else {
                insertEvent(editMacro, 0, item.code, item.action);
                selectedLine = 0;
            }
            break;
        case ModifyDelay:
            // Returns without a refill because no event has changed; only odd lines are delays.
            return eventLineCount != 0 && selectedLine % 2 == 1;
        case DeleteEvent:
            deleteEvent(editMacro, selectedEvent);
            selectedLine = selectedLine <= 2 ? 0 : selectedLine - 2;
            break;
    }
    // The refill selects by selectedLine, so the cases above must have set it first.
    refillEventList(editMacro);
    return false;
}

void MacroEditor::delayEditEnded(std::string_view lineText) {
    MacroSlot* slot = editableSlot(editMacro);
    if (slot == nullptr || selectedEvent < 0 || selectedEvent >= kSlotEventCapacity) {
        return;
    }
    store_.withSlots([&] { slot->delays[selectedEvent] = parseDelayLine(lineText); });
    refillEventList(editMacro);
}

Status MacroEditor::saveButton() {
    const int typed = parseLeadingInt(utf8ToUtf16(repeatFieldText));
    const int stored = store_.setRepeatCount(typed);
    if (stored != typed) {
        repeatFieldText = std::to_string(stored);
    }
    // A user table that could not be read is not written back over its file. The repeat count has
    // already been set in memory by then.
    if (!store_.loadProblem.empty()) {
        return Status::error(store_.loadProblem);
    }
    return saveMacroFile(store_, store_.macroFilePath);
}

void MacroEditor::repeatButton() {
    // Flips first, so the field below shows the new state.
    store_.toggleRepeat();
    const int current = store_.currentMacro;
    if (current >= 0 && current < kMaxUserMacros && store_.userMacros[current].repeatEnabled != 0) {
        repeatFieldText = std::to_string(store_.userMacros[current].repeatCount);
        repeatFieldEnabled = true;
    } else {
        repeatFieldText = "1";
        repeatFieldEnabled = false;
    }
    notifier_.requestRepaint();
}

}  // namespace mdx
