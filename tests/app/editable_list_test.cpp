#include "app/editable_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>

namespace mdx::app {
namespace {

// A list of 23 lines (a 12-step macro) in a box that holds 12.6 of them, scrolled to its end,
// the way the view may draw it: the right click reads the line the user sees under the pointer.
struct ScrolledList {
    const char* name;
    QAbstractItemView::ScrollMode mode;
    int spacing;
};

constexpr ScrolledList kScrolledLists[] = {
    {"whole lines", QAbstractItemView::ScrollPerItem, 0},
    {"a part of the top line shown", QAbstractItemView::ScrollPerPixel, 0},
    {"room between the lines", QAbstractItemView::ScrollPerItem, 3},
};

TEST(EditableListTest, TheLineUnderThePointerIsTheOneDrawnThereInAListScrolledToItsEnd) {
    for (const ScrolledList& shape : kScrolledLists) {
        SCOPED_TRACE(shape.name);
        EditableList list;
        list.setVerticalScrollMode(shape.mode);
        list.setSpacing(shape.spacing);
        for (int line = 0; line < 23; ++line) {
            list.addItem(QStringLiteral("line %1").arg(line));
        }
        list.resize(168, 12 * list.sizeHintForRow(0) + list.sizeHintForRow(0) * 3 / 5);
        list.show();
        list.scrollToBottom();
        QApplication::processEvents();
        ASSERT_GT(list.verticalScrollBar()->value(), 0);

        QWidget* viewport = list.viewport();
        int seen = 0;
        for (int line = 0; line < list.count(); ++line) {
            const QPoint centre = list.visualItemRect(list.item(line)).center();
            if (viewport->rect().contains(centre)) {
                EXPECT_EQ(list.lineAt(viewport->mapToGlobal(centre)), line);
                ++seen;
            }
        }
        EXPECT_GE(seen, 6) << "lines shown";
        const int last = list.visualItemRect(list.item(list.count() - 1)).top();
        const int below = 2 * last - list.visualItemRect(list.item(list.count() - 2)).top() + 1;
        if (below < viewport->height()) {
            EXPECT_EQ(list.lineAt(viewport->mapToGlobal(QPoint(4, below))), list.count())
                << "below the last line";
        }
    }
}

}  // namespace
}  // namespace mdx::app
