#include "app/FileListView.h"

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
}

void FileListView::focusOutEvent(QFocusEvent* event)
{
    QTreeView::focusOutEvent(event);
    viewport()->update();
}
