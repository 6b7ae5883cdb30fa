#pragma once

// EditableList: a list of text lines whose selected line can be edited in place. The editor, an
// InPlaceEdit laid over the line, ends on the release of Enter (the typed text is kept), on the
// release of Escape (it is dropped), and when it loses the focus or the list scrolls or changes
// size (kept). Presses of Enter and Escape never reach it: the main window keeps them from every
// control. Whenever an edit ends the list emits editingEnded, after the line took a kept text.
// A footer, when set, takes the bottom of the list below its lines, so it hides none of them.

#include <QLineEdit>
#include <QListWidget>
#include <QPoint>
#include <QPointer>

class QLabel;
class QValidator;

namespace mdx::app {

class InPlaceEdit : public QLineEdit {
    Q_OBJECT

  public:
    explicit InPlaceEdit(QWidget* parent);

  signals:
    void finished(bool keep);

  protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class EditableList : public QListWidget {
    Q_OBJECT

  public:
    explicit EditableList(QWidget* parent = nullptr);

    // What the editor accepts while the user types; not owned.
    void setEditValidator(const QValidator* validator) { validator_ = validator; }

    // Opens the editor on the selected line with text, all of it selected, and gives it the
    // focus. Nothing when no line is selected or an edit is already open.
    void beginEditing(const QString& text);
    // Ends an open edit; with keep, a text that differs from the line's replaces it.
    void endEditing(bool keep);
    // The line being edited, -1 when none.
    int editLine() const { return editLine_; }
    InPlaceEdit* inPlaceEdit() const { return edit_; }

    // The line a global position falls on, as the view draws its lines (a list scrolled to its
    // end may show a part of its top line). Past the lines it counts on in steps of one line:
    // it may lie past the last line, or before the first above the list.
    int lineAt(QPoint globalPos) const;
    bool containsGlobal(QPoint globalPos) const;

    // A word-wrapped text under the lines; empty removes it.
    void setFooter(const QString& text);
    QString footer() const;

  signals:
    void editingEnded();
    void rightButtonReleased(QPoint globalPos);

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Runs before the lines move: an open edit ends where its line still is.
    void scrollContentsBy(int dx, int dy) override;

  private:
    void placeFooter();

    const QValidator* validator_ = nullptr;
    QPointer<InPlaceEdit> edit_;
    int editLine_ = -1;
    QLabel* footer_;
};

}  // namespace mdx::app
