#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace velloran {

// Where a window's frame of `frameSize` goes in the screen's work area:
// centred, but never with its top-left corner (the title bar) before the
// area's origin, also when the window is larger than the area.
QPoint framePosition(const QSize& frameSize, const QRect& available);

// Moves `window` (its frame) to that place on its screen.
void placeOnScreen(QWidget& window);

} // namespace velloran
