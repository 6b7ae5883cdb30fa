/*
 * Keeps the four controls of the macro editor in step with the MacroEditor. A user action changes
 * the editor or its store first, then showEditorState copies event lines, selection and repeat
 * text back into the controls. A row chosen by the user goes through macroSelected, which refills
 * the editor's event lines; a row chosen by the code goes through selectMacroLine, which keeps the
 * list silent. The context menu works in two steps: rightClick lets the editor note the target,
 * and runMenuCommand acts on it later.
 */
#include "app/macro_panel.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "app/digits_validator.h"
#include "app/editable_list.h"
#include "app/skin/layout_rect.h"
#include "app/skin/skin_fonts.h"
#include "app/skin_menu.h"
#include "input/capture_for_session.h"
#include "macro/macro_editor.h"
#include "profile/ui_language.h"

namespace mdx::app {

namespace {

constexpr int kMaxDelayMs = std::numeric_limits<std::uint16_t>::max();
// The Chinese font's lines are as high as its characters: without a gap the lines of a list
// touch.
constexpr int kChineseLineGap = 3;

QPalette whiteOnBlack(QPalette colours) {
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
        colours.setColor(role, Qt::black);
    }
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        colours.setColor(role, Qt::white);
    }
    // Comes last because setColor without a group writes the disabled group too: set earlier, the
    // gray would be overwritten with white and a disabled repeat field would look editable.
    colours.setColor(QPalette::Disabled, QPalette::Text, Qt::gray);
    return colours;
}

// Does no range check: index has to name an existing slot, which is why refill clamps its count
// first.
QString macroName(const MacroStore& store, int index) {
    return QString::fromStdU16String(slotName(store.userMacros[index]));
}

}  // namespace

MacroPanel::MacroPanel(QWidget* window, MacroEditor& editor, SkinMenu& contextMenu,
                       const skin::SkinLayouts& layouts, UiLanguage uiLanguage)
    : QWidget(window),
      editor_(editor),
      contextMenu_(contextMenu),
      macroList_(new QListWidget(this)),
      eventList_(new EditableList(this)),
      nameField_(new QLineEdit(this)),
      repeatField_(new QLineEdit(this)) {
    // An explicit hide keeps Qt from showing this child together with its window; enterPage shows
    // it.
    hide();
    for (QListWidget* list : {macroList_, static_cast<QListWidget*>(eventList_)}) {
        list->setFrameShape(QFrame::NoFrame);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    for (QLineEdit* field : {nameField_, repeatField_}) {
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
    }
    // A slot keeps 19 UTF-16 units of a name, and a QString counts in the same units.
    nameField_->setMaxLength(kMaxMacroNameLength);
    repeatField_->setValidator(new DigitsValidator(kMaxRepeatCount, this));
    eventList_->setEditValidator(new DigitsValidator(kMaxDelayMs, this));
    // A list view gets its mouse events through the viewport, so a filter on the list itself would
    // miss them.
    macroList_->viewport()->installEventFilter(this);

    // A selection made by the panel itself is made with the list's signals blocked: only the
    // user's choice of a macro refills the event list.
    connect(macroList_, &QListWidget::currentRowChanged, this, [this] { macroSelected(); });
    connect(eventList_, &EditableList::rightButtonReleased, this, &MacroPanel::rightClick);
    connect(eventList_, &EditableList::editingEnded, this, &MacroPanel::delayEditEnded);
    connect(repeatField_, &QLineEdit::textEdited, this,
            [this](const QString& text) { editor_.repeatFieldText = text.toStdString(); });
    connect(&contextMenu_, &SkinMenu::commandChosen, this, &MacroPanel::runMenuCommand);

    const MacroStore& store = editor_.store();
    if (store.currentMacro >= 0 && store.currentMacro < kMaxUserMacros) {
        const int events = store.userMacros[store.currentMacro].eventCount;
        editor_.selectedLine = events > 0 ? 2 * events - 2 : 0;
    }
    applySkin(layouts, uiLanguage);
    showRepeatField();
}

void MacroPanel::applySkin(const skin::SkinLayouts& layouts, UiLanguage uiLanguage) {
    uiLanguage_ = uiLanguage;
    setFont(skin::languageFont(uiLanguage));
    setPalette(whiteOnBlack(palette()));
    for (QListWidget* list : {macroList_, static_cast<QListWidget*>(eventList_)}) {
        list->setSpacing(uiLanguage.isEnglish() ? 0 : kChineseLineGap);
    }

    const std::pair<QWidget*, QRect> placements[] = {
        {repeatField_, skin::toQRect(layouts.repeatFieldRect)},
        {nameField_, skin::toQRect(layouts.nameFieldRect)},
        {macroList_, skin::toQRect(layouts.macroListRect)},
        {eventList_, skin::toQRect(layouts.eventListRect)},
    };
    // Starts as a null rectangle, which a union ignores, so the window's origin is not drawn into
    // the panel's bounds.
    QRect bounds;
    for (const auto& [control, rect] : placements) {
        bounds |= rect;
    }
    setGeometry(bounds);
    QRegion controls;
    for (const auto& [control, rect] : placements) {
        // The layout counts from the window's corner, a child from the panel's: with bounds
        // starting at (100, 50), a control at (120, 80) lands at (20, 30).
        const QRect inPanel = rect.translated(-bounds.topLeft());
        control->setGeometry(inPanel);
        controls |= inPanel;
    }
    setMask(controls);
    // The footer's text depends on the language just stored, so it is set again with the flag
    // unchanged.
    showFocusOnlyNotice(focusOnlyNotice_);
}

void MacroPanel::showFocusOnlyNotice(bool shown) {
    focusOnlyNotice_ = shown;
    eventList_->setFooter(shown ? QString::fromStdString(focusOnlyCaptureNotice(uiLanguage_))
                                : QString());
}

void MacroPanel::enterPage() {
    show();
    raise();
    refill();
}

void MacroPanel::leavePage() {
    // Hiding alone may leave the focus in the hidden editor when nothing else takes it.
    eventList_->endEditing(true);
    hide();
}

void MacroPanel::refill() {
    MacroStore& store = editor_.store();
    const int count = std::clamp<int>(store.userMacroCount, 0, kMaxUserMacros);
    {
        // Without the block, a row change during the rebuild could run macroSelected and overwrite
        // currentMacro, which is still needed below.
        const QSignalBlocker quiet(macroList_);
        macroList_->clear();
        for (int i = 0; i < count; ++i) {
            macroList_->addItem(macroName(store, i));
        }
    }
    // Also protects the clamp below, whose upper bound would be -1 for an empty list and so lie
    // under its lower bound.
    if (count == 0) {
        return;
    }
    // After a shorter set was loaded the old index may be too high: 7 with three macros left
    // becomes 2.
    store.currentMacro = std::clamp(store.currentMacro, 0, count - 1);
    selectMacroLine(store.currentMacro);
    // Called directly, since selectMacroLine has just suppressed the signal that would have led
    // here.
    macroSelected();
}

void MacroPanel::macroSelected() {
    const int row = macroList_->currentRow();
    // The list reports -1 when no row is current; the current macro and its event lines then stay
    // as they are.
    if (row < 0) {
        return;
    }
    editor_.store().currentMacro = row;
    nameField_->setText(macroList_->item(row)->text());
    editor_.refillEventList(row);
    showEditorState();
}

void MacroPanel::selectMacroLine(int line) {
    const QSignalBlocker quiet(macroList_);
    // Row -1 leaves nothing selected, which covers a list that has just lost its last macro.
    macroList_->setCurrentRow(line < macroList_->count() ? line : -1);
}

void MacroPanel::showEditorState() {
    const std::vector<std::string>& lines = editor_.eventLines;
    int shown = eventList_->count();
    // The list is extended when what it shows is still the beginning of the editor's lines: with
    // four shown and six held, two are added. One differing line, or more lines shown than held,
    // empties it and builds it anew. This keeps a long recording from rebuilding the list at each
    // step.
    bool prefix = shown <= static_cast<int>(lines.size());
    for (int i = 0; prefix && i < shown; ++i) {
        prefix = eventList_->item(i)->text() == QString::fromStdString(lines[i]);
    }
    if (!prefix) {
        eventList_->clear();
        shown = 0;
    }
    for (auto line = lines.begin() + shown; line != lines.end(); ++line) {
        eventList_->addItem(QString::fromStdString(*line));
    }
    const int selected = editor_.eventListSelection;
    if (selected >= 0 && selected < eventList_->count()) {
        eventList_->setCurrentRow(selected);
        eventList_->scrollToItem(eventList_->item(selected));
    } else {
        eventList_->setCurrentRow(-1);
        eventList_->clearSelection();
    }
    showRepeatField();
    if (editor_.keyDownCount != shownKeyDownCount_ || editor_.keyUpCount != shownKeyUpCount_) {
        // Both counts are stored before the signal goes out, so a slot that leads back here finds
        // no change and the signal does not repeat.
        shownKeyDownCount_ = editor_.keyDownCount;
        shownKeyUpCount_ = editor_.keyUpCount;
        emit countersChanged();
    }
}

void MacroPanel::showRepeatField() {
    const QString text = QString::fromStdString(editor_.repeatFieldText);
    // Setting an equal text would still throw the cursor to the end of the field. A real change is
    // harmless to the editor, as setText does not emit textEdited.
    if (repeatField_->text() != text) {
        repeatField_->setText(text);
    }
    repeatField_->setEnabled(editor_.repeatFieldEnabled);
}

void MacroPanel::createMacro() {
    const QString name = nameField_->text();
    macroList_->setFocus();
    MacroStore& store = editor_.store();
    const CreateResult result = store.createMacro(name.toStdU16String());
    if (result == CreateResult::Refused) {
        return;
    }
    if (result == CreateResult::Added) {
        // The new macro has no events yet. The editor's copy still holds those of the macro
        // selected before, and nothing on this path calls refillEventList, so it is emptied by
        // hand.
        editor_.eventLines.clear();
        editor_.eventListSelection = -1;
        const QSignalBlocker quiet(macroList_);
        // The row takes the name as the slot holds it, not as it was typed. Rows and slots have to
        // share one numbering, because currentMacro serves as a row right below.
        macroList_->addItem(macroName(store, store.currentMacro));
    }
    // An existing macro of that name is selected without refilling the event list.
    selectMacroLine(store.currentMacro);
    showEditorState();
}

void MacroPanel::deleteMacro() {
    const int row = macroList_->currentRow();
    if (macroList_->count() == 0 || editor_.recording != 0 || row < 0) {
        return;
    }
    MacroStore& store = editor_.store();
    // The store deletes first and settles the next currentMacro. The row then goes with signals
    // blocked, or Qt's own choice of a neighbouring row would reach macroSelected and replace the
    // store's choice.
    store.deleteMacro(row);
    {
        const QSignalBlocker quiet(macroList_);
        // takeItem passes ownership to the caller, so the item has to be deleted here.
        delete macroList_->takeItem(row);
    }
    selectMacroLine(store.currentMacro);
    if (macroList_->count() == 0) {
        nameField_->clear();
        // With no macro left the count falls back to 1 and the field is locked; showEditorState
        // below carries both to the control.
        editor_.repeatFieldText = "1";
        editor_.repeatFieldEnabled = false;
    } else if (const QListWidgetItem* selected = macroList_->currentItem()) {
        nameField_->setText(selected->text());
    }
    editor_.refillEventList(store.currentMacro);
    showEditorState();
}

Status MacroPanel::saveMacros() {
    editor_.repeatFieldText = repeatField_->text().toStdString();
    Status saved = editor_.saveButton();
    // Runs on success and failure alike, because saveButton may have corrected the number in
    // repeatFieldText.
    showRepeatField();
    if (!saved) {
        editor_.notifier().showMessage(saved.message());
    }
    return saved;
}

void MacroPanel::toggleRepeat() {
    editor_.repeatButton();
    showRepeatField();
}

void MacroPanel::record() {
    eventList_->setFocus();
    // Without a hook the button just moves the focus and refreshes the display.
    if (recordHook_) {
        recordHook_(macroList_->currentRow());
    }
    showEditorState();
}

void MacroPanel::rightClick(QPoint globalPos) {
    if (editor_.recording != 0) {
        return;
    }
    const bool inside = eventList_->isVisible() && eventList_->containsGlobal(globalPos);
    const bool opens =
        editor_.rightClick(eventList_->lineAt(globalPos), inside, macroList_->currentRow());
    // Comes before the popup, so the menu opens over the line the editor has just selected.
    showEditorState();
    if (opens) {
        contextMenu_.popup(globalPos);
    }
}

bool MacroPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != macroList_->viewport()) {
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::RightButton) {
                return false;
            }
            if (event->type() == QEvent::MouseButtonRelease) {
                rightClick(mouse->globalPosition().toPoint());
            }
            // The press is consumed along with the release: let through, it would make the list
            // select the row under the pointer.
            return true;
        }
        default:
            return false;
    }
}

void MacroPanel::runMenuCommand(MenuCommand command) {
    const std::optional<EditorMenuItem> item = editorMenuItem(command);
    // A command that stands for no editor item is left to the menu's other listeners.
    if (!item) {
        return;
    }
    const bool editDelay = editor_.runMenuCommand(*item);
    showEditorState();
    // The lines were refreshed just before, so the index is checked against the present list. The
    // edit opens with the number parseDelayLine finds, not with the line's whole text.
    if (editDelay && editor_.selectedLine < eventList_->count()) {
        const QString line = eventList_->item(editor_.selectedLine)->text();
        eventList_->beginEditing(QString::number(parseDelayLine(line.toStdString())));
    }
}

void MacroPanel::delayEditEnded() {
    const int line = editor_.selectedLine;
    if (line < 0 || line >= eventList_->count()) {
        return;
    }
    // The editor gets the text the edit left in the line. If its own version of the line then
    // reads differently, showEditorState rebuilds the list from that.
    editor_.delayEditEnded(eventList_->item(line)->text().toStdString());
    showEditorState();
}

}  // namespace mdx::app
