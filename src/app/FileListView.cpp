#include "app/FileListView.h"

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
    if (current.isValid())
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
}

void FileListView::focusOutEvent(QFocusEvent* event)
{
    QTreeView::focusOutEvent(event);
    viewport()->update();
}
