#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGlobal>

class QWidget;

namespace velloran {

// Where a window's frame of `frameSize` goes in the screen's work area:
// centred, but never with its top-left corner (the title bar) before the
// area's origin, also when the window is larger than the area.
QPoint framePosition(const QSize& frameSize, const QRect& available);

// The scale at which a window designed at `designSize`, in a frame adding
// `frameExtra`, fits the screen's work area: 1 where it fits as designed,
// never below a half (text would be unreadable; the title bar then stays on
// the screen and the rest runs off it).
qreal layoutScale(const QSize& designSize, const QSize& frameExtra, const QRect& available);

// Moves `window` (its frame) to that place on its screen.
void placeOnScreen(QWidget& window);

} // namespace velloran
