/*
 * Lays a line editor over the selected line of a list and takes its text back when the edit ends.
 * beginEditing creates the editor as a child of the viewport, and each way of ending, by key,
 * focus, scroll or resize, comes together in endEditing. edit_ marks an open edit: once it is
 * null, a further endEditing does nothing. The footer takes its room from the viewport margins, so
 * its height is worked out again on each resize.
 */
#include "app/editable_list.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>

namespace mdx::app {

namespace {

// The editor covers its line and 2 pixels above and below it.
constexpr int kEditMargin = 2;

}  // namespace

InPlaceEdit::InPlaceEdit(QWidget* parent) : QLineEdit(parent) {
    // Its own menu would take the focus and end the edit.
    setContextMenuPolicy(Qt::NoContextMenu);
}

void InPlaceEdit::keyReleaseEvent(QKeyEvent* event) {
    // A held key sends releases while it repeats; the edit ends on the real one.
    if (!event->isAutoRepeat()) {
        switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                emit finished(true);
                return;
            case Qt::Key_Escape:
                emit finished(false);
                return;
            default:
                break;
        }
    }
    QLineEdit::keyReleaseEvent(event);
}

void InPlaceEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    emit finished(true);
}

EditableList::EditableList(QWidget* parent) : QListWidget(parent), footer_(new QLabel(this)) {
    footer_->setWordWrap(true);
    footer_->setAlignment(Qt::AlignCenter);
    footer_->setFrameShape(QFrame::Box);
    footer_->setAutoFillBackground(true);
    footer_->setBackgroundRole(QPalette::Button);
    footer_->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void EditableList::beginEditing(const QString& text) {
    const int line = currentRow();
    // A list can have a current row that is not selected, so both are asked.
    if (edit_ || line < 0 || !item(line)->isSelected()) {
        return;
    }
    // Scrolling comes before edit_ is set, because scrollContentsBy ends an open edit, and before
    // the line's rectangle is measured, because it moves the line.
    scrollToItem(item(line));
    auto* edit = new InPlaceEdit(viewport());
    // A line at top 40 and 16 pixels high gets an editor at top 38, 20 pixels high.
    edit->setGeometry(visualItemRect(item(line)).adjusted(0, -kEditMargin, 0, kEditMargin));
    edit->setFont(font());
    edit->setValidator(validator_);
    edit->setText(text);
    edit->selectAll();
    connect(edit, &InPlaceEdit::finished, this, &EditableList::endEditing);
    edit_ = edit;
    editLine_ = line;
    edit->show();
    edit->setFocus();
}

void EditableList::endEditing(bool keep) {
    if (!edit_) {
        return;
    }
    // Taken first: hiding the editor moves the focus, which would end the edit again.
    InPlaceEdit* edit = edit_;
    edit_ = nullptr;
    disconnect(edit, nullptr, this, nullptr);
    // The list may have lost lines since the edit began, so the remembered line is checked against
    // the count.
    if (keep && editLine_ >= 0 && editLine_ < count() && edit->text() != item(editLine_)->text()) {
        item(editLine_)->setText(edit->text());
        setCurrentRow(editLine_);
    }
    editLine_ = -1;
    // Asked before hiding, which takes the focus away. The list takes the focus back just when the
    // editor still had it, so a control the user moved to keeps it.
    const bool hadFocus = edit->hasFocus();
    edit->hide();
    edit->deleteLater();
    if (hadFocus) {
        setFocus();
    }
    // Sent when edit_ is already null, so a receiver can begin the next edit from here.
    emit editingEnded();
}

int EditableList::lineAt(QPoint globalPos) const {
    const QPoint at = viewport()->mapFromGlobal(globalPos);
    if (const QModelIndex index = indexAt(at); index.isValid()) {
        return index.row();
    }
    if (count() == 0) {
        const int height = fontMetrics().height();
        return height > 0 ? at.y() / height : 0;
    }
    // Past the lines: counted on from the first line where the view draws it, in steps of the
    // distance between two lines, which holds the spacing between them.
    const QRect first = visualItemRect(item(0));
    const int step = count() > 1 ? visualItemRect(item(1)).top() - first.top() : first.height();
    return step > 0 ? (at.y() - first.top()) / step : 0;
}

bool EditableList::containsGlobal(QPoint globalPos) const {
    return viewport()->rect().contains(viewport()->mapFromGlobal(globalPos));
}

void EditableList::mouseReleaseEvent(QMouseEvent* event) {
    QListWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton) {
        emit rightButtonReleased(event->globalPosition().toPoint());
    }
}

void EditableList::setFooter(const QString& text) {
    footer_->setText(text);
    footer_->setVisible(!text.isEmpty());
    placeFooter();
}

QString EditableList::footer() const {
    return footer_->isVisible() ? footer_->text() : QString();
}

void EditableList::placeFooter() {
    // The text wraps, so the height depends on the width; a hidden footer takes no room.
    const int height = footer_->isVisible() ? footer_->heightForWidth(width()) : 0;
    // The footer's own margin: the lines end above it, and the scroll bar too.
    setViewportMargins(0, 0, 0, height);
    footer_->setGeometry(0, this->height() - height, width(), height);
}

void EditableList::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    placeFooter();
    endEditing(true);
}

void EditableList::scrollContentsBy(int dx, int dy) {
    endEditing(true);
    QListWidget::scrollContentsBy(dx, dy);
}

}  // namespace mdx::app
