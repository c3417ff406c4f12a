#include "app/FileListView.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QPainter>

using namespace velloran;

namespace {
constexpr int kFocusFrameWidth = 2;
} // namespace

bool FileListView::showsFocusFrame() const
{
    return hasFocus() && model() && model()->rowCount(rootIndex()) == 0;
}

void FileListView::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    if (!showsFocusFrame())
        return;
    QPainter painter(viewport());
    QPen pen(palette().color(QPalette::Active, QPalette::Highlight), kFocusFrameWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    const int inset = kFocusFrameWidth / 2;
    painter.drawRect(QRectF(viewport()->rect()).adjusted(inset, inset, -inset, -inset));
}

// The view repaints only its current row on a change of focus.
void FileListView::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    viewport()->update();
    // Arriving by keyboard, the row the keys act on is selected: a screen
    // reader then reads it at once, and the first Down goes to the second
    // row from a first row that was heard.
    if (event->reason() == Qt::MouseFocusReason || !model() || !selectionModel() ||
        selectionModel()->hasSelection())
        return;
    QModelIndex current = currentIndex();
    if (!current.isValid())
        current = model()->index(0, 0, rootIndex());
    if (!current.isValid())
        return;
    selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect |
                                                   QItemSelectionModel::Rows);
    // Qt tells of the list's focus after this, which would hide the row's:
    // the row's goes out once the list's has.
    QMetaObject::invokeMethod(this, &FileListView::tellOfCurrentRow, Qt::QueuedConnection);
}

void FileListView::tellOfCurrentRow()
{
    if (!QAccessible::isActive() || !hasFocus() || !currentIndex().isValid())
        return;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this);
    QAccessibleTableInterface* table = list ? list->tableInterface() : nullptr;
    QAccessibleInterface* row =
        table ? table->cellAt(currentIndex().row(), currentIndex().column()) : nullptr;
    if (!row)
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(list->indexOfChild(row));
    QAccessible::updateAccessibility(&event);
}

void FileListView::focusOutEvent(QFocusEvent* event)
{
    QTreeView::focusOutEvent(event);
    viewport()->update();
}
